#include "player/full_screen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

#include "player/media_panel.h"
#include "player/ocx_player_impl.h"
#include "player/panel_controls.h"
#include "player/player_trace.h"

namespace zqplayer {
namespace {

// One full-screen owner per process.
CocxPlayer* g_fullScreenOwner = nullptr;

QSize ScreenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(800, 600);
}

}  // namespace

// ---- CCanvas ----

CCanvas::CCanvas(CocxPlayer& owner)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), owner_(owner) {
  g_fullScreenOwner = &owner;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Esc leaves from whichever of the program's windows has the keyboard.
  qApp->installEventFilter(this);
}

CCanvas::~CCanvas() {
  qApp->removeEventFilter(this);
  if (g_fullScreenOwner == &owner_) g_fullScreenOwner = nullptr;
}

bool CCanvas::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if (k->key() != Qt::Key_Escape) return false;
  // Only the first press leaves: a repeat or the release must not toggle
  // back into full screen once the first one has been handled.
  if (e->type() == QEvent::KeyPress && !k->isAutoRepeat() && g_fullScreenOwner) {
    g_fullScreenOwner->SetLeaveRequest();
    g_fullScreenOwner->PostCommand(ID_FULLSCREEN);
  }
  return true;
}

void CCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  owner_.DrawPicture(p, QRect(0, 0, owner_.dcWidth(), owner_.dcHeight()));
  if (owner_.dcWidth() < width() || owner_.dcHeight() < height()) {
    p.fillRect(owner_.dcWidth(), 0, width() - owner_.dcWidth(), height(), Qt::black);
    p.fillRect(0, owner_.dcHeight(), owner_.dcWidth(), height() - owner_.dcHeight(), Qt::black);
  }
}

void CCanvas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space) owner_.PostCommand(ID_PAUSE);
}

void CCanvas::contextMenuEvent(QContextMenuEvent* e) {
  if (owner_.get_ShowMenu() > 0 && owner_.contextMenu()) owner_.contextMenu()->popup(e->globalPos());
}

void CCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPoint g = e->globalPosition().toPoint();
  setCursor(owner_.ZoneAt(g.x(), 2000) != 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
  owner_.MouseMove(static_cast<int32_t>(e->buttons()), g.x(), g.y());
}

void CCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) owner_.ZoneClick(static_cast<int32_t>(e->globalPosition().x()), 2000);
}

void CCanvas::mouseReleaseEvent(QMouseEvent* e) {
  setCursor(owner_.ZoneAt(static_cast<int32_t>(e->globalPosition().x()), 2000) ? Qt::SizeHorCursor
                                                                                   : Qt::ArrowCursor);
}

void CCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  owner_.SetLeaveRequest();
  owner_.PostCommand(ID_FULLSCREEN);
}

// ---- CNotifyWnd ----

CNotifyWnd::CNotifyWnd(CocxPlayer& owner, int32_t width, int32_t height, int32_t durationMs, int32_t alpha,
                       int32_t y, int32_t x)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput),
      owner_(owner), alpha_(alpha), current_(alpha), duration_(std::max(durationMs, 30)), remaining_(durationMs) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setGeometry(x, y, width, height);
  timer_.setInterval(30);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
  show();
}

CNotifyWnd::~CNotifyWnd() { owner_.NoticeGone(); }

void CNotifyWnd::Tick() {
  remaining_ -= 30;
  current_ = alpha_ * std::max(remaining_, 0) / duration_;
  setWindowOpacity(current_ / 255.0);
  if (remaining_ < 30) {
    timer_.stop();
    current_ = 0;
    hide();
  }
}

void CNotifyWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int32_t r = height() / 5;
  QPainterPath path;
  path.addRoundedRect(rect(), r / 2.0, r / 2.0);
  p.fillPath(path, Qt::black);
  QFont f("Arial");
  f.setPixelSize(std::max(height() / 4, 1));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(kFullScreenNotice).trimmed());
}

// ---- the control's side ----

void CocxPlayer::ShowNotice() {
  if (notice_) return;
  const QSize s = ScreenSize();
  notice_ = new CNotifyWnd(*this, 600, 100, 1500, 255, s.height() / 2 - 50, s.width() / 2 - 300);
}

void CocxPlayer::ToggleFullScreen() {
  // Leaving never needs an open file: a failed play must not trap the
  // user in full screen.
  if (!fullScreen_ && engine_->state() <= 0) return;
  int32_t t = engine_->currentTime();
  if (!fullScreen_) {
    if (g_fullScreenOwner) return;  // another control of this program has the screen
    PlayerTrace("[CocxPlayer::ToggleFullScreen] m_bFullScreen = !m_bFullScreen = %d\n", 1);
    savedW_ = static_cast<uint16_t>(dcW_);
    savedH_ = static_cast<uint16_t>(dcH_);
    const QSize s = ScreenSize();
    doResizeTo(s.width(), s.height());
    canvas_ = new CCanvas(*this);
    canvas_->setGeometry(0, 0, s.width(), s.height());
    info_->MoveInto(canvas_);
    panel_->MoveInto(canvas_);
    panel_->hide();
    for (CMediaVerticalSlider* v : {volume_, rate_}) {
      v->setParent(canvas_);
      v->Place();
      v->hide();
    }
    fullScreen_ = true;
    canvas_->showFullScreen();
    canvas_->raise();
    canvas_->activateWindow();
    canvas_->setFocus();
  } else {
    if (!leaveRequest_) return;
    info_->MoveInto(this);
    info_->move(width() - 246, height() - 76);
    panel_->hide();
    if (uiMode_ == 5) {
      volume_->hide();
      rate_->hide();
    }
    panel_->MoveInto(this);
    for (CMediaVerticalSlider* v : {volume_, rate_}) {
      v->setParent(this);
      v->Place();
      v->hide();
    }
    doResizeTo(savedW_, savedH_);
    delete notice_;
    notice_ = nullptr;
    canvas_->hide();
    canvas_->deleteLater();
    canvas_ = nullptr;
    g_fullScreenOwner = nullptr;
    if (cursorHidden_) cursorHidden_ = false;
    plat::PostMessage(hwnd_, LeaveFullScreenMessage, 0, 0);
    leaveRequest_ = false;
    fullScreen_ = false;
  }
  panel_->ShowFullScreenButtons(fullScreen_);
  // The camera window is not shown in full screen, nor decoded for.
  if (video_) video_->setVisible(!fullScreen_ && !cameraHidden_);
  UpdateCameraOutput();
  t = std::min(t, engine_->timelineEnd() - 128);
  if (t < 0) t = 0;
  if (engine_->state() > 0) engine_->doSetPos(t, true, false);
  update();
}

}  // namespace zqplayer
