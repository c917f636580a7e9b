#include "player/ocx_player_impl.h"

#include <dlfcn.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/net/http.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "player/full_screen.h"
#include "player/media_panel.h"
#include "player/panel_controls.h"
#include "player/password_dialog.h"
#include "player/player_trace.h"

namespace zqplayer {
namespace {

inline constexpr char kPlayerVersion[] = "6.0.0.1";
// The control's own messages besides the engine's.
constexpr uint32_t kRepaintMessage = plat::WM_USER + 300;
constexpr uint32_t kDownloadDoneMessage = plat::WM_USER + 301;
constexpr uint32_t kCursorDoneMessage = plat::WM_USER + 302;

int32_t ClampW(int32_t w) { return std::clamp(w / 4 * 4, 80, 2000); }
int32_t ClampH(int32_t h) { return std::clamp(h, 60, 2000); }

// The built-in substitute cursor: a plain arrow.
QImage BuiltinArrow() {
  QImage img(12, 19, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const QPoint arrow[7] = {{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}};
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow, 7);
  return img;
}

}  // namespace

// ---- CInfo ----

CInfo::CInfo(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::ForbiddenCursor);
  resize(210, 40);
  hide();
}

void CInfo::SetText(const std::string& text) {
  text_ = text.substr(0, 63);
  update();
}

void CInfo::MoveInto(QWidget* parent) {
  setParent(parent);
  move(parent->width() - 250, parent->height() - 80);
  resize(210, 40);
}

void CInfo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(250, 250, 195));
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QFont f("Arial");
  f.setPointSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(250, 0, 0));
  const QString s = QString::fromStdString(text_);
  if (text_.size() < 33)
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, s);
  else
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, s);
}

// ---- CVideo ----

QImage CameraImage(const PlayerEngine& engine) {
  std::vector<uint8_t> px;
  int32_t w = 0, h = 0;
  if (!engine.camera().CopyPicture(px, w, h) || w < 1 || h < 1 || px.size() < static_cast<size_t>(w) * h * 3)
    return {};
  QImage img(w, h, QImage::Format_RGB32);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = px.data() + static_cast<size_t>(h - 1 - y) * w * 3;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int32_t x = 0; x < w; ++x) out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
  return img;
}

CVideo::CVideo(QWidget* parent, CocxPlayer& owner) : QWidget(parent), owner_(owner) {
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void CVideo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage img = CameraImage(owner_.engine());
  if (img.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(QPoint(0, 0), img);
}

void CVideo::mouseMoveEvent(QMouseEvent* e) {
  const QPoint g = e->globalPosition().toPoint();
  owner_.MouseMove(static_cast<int32_t>(e->buttons()), g.x(), g.y());
}

// ---- construction ----

CocxPlayer::CocxPlayer(EngineBuild build) {
  ui::EnsureApplication();
  ui::InstallMessagePump();
  hwnd_ = plat::CreateWindow("CocxPlayer", "",
                             [this](plat::WindowId, uint32_t m, uintptr_t w, intptr_t l) { return WndProc(m, w, l); });
  PlayerHost host;
  host.build = build;
  host.window = hwnd_;
  // A program host has no document: relative names are taken from the
  // working folder.
  if (char* cwd = ::getcwd(nullptr, 0)) {
    host.containerName = std::string("file://") + cwd + "/";
    std::free(cwd);
  }
  host.askPassword = [this]() -> std::optional<std::string> {
    CPasswordDlg dlg(this);
    return dlg.Run();
  };
  host.messageBox = [](const std::string& text, const std::string& title) {
    ui::MsgBox(text, ui::vbOKOnly, title);
  };
  const plat::WindowId wnd = hwnd_;
  auto pending = std::make_shared<std::atomic<bool>>(false);
  host.invalidate = [wnd, pending](int32_t, int32_t, int32_t, int32_t) {
    // One repaint in flight at a time.
    if (!pending->exchange(true)) plat::PostMessage(wnd, kRepaintMessage, 0, reinterpret_cast<intptr_t>(pending.get()));
  };
  repaintPending_ = pending;
  engine_ = std::make_unique<PlayerEngine>(std::move(host));
  builtinCursor_ = BuiltinArrow();
  substitute_ = builtinCursor_;
  ready_ = builtinCursor_.isNull() ? 0 : (1 | 4);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  PlayerTrace("[CocxPlayer::CocxPlayer] version %s\n", kPlayerVersion);
}

CocxPlayer::~CocxPlayer() {
  housekeeping_.stop();
  if (canvas_) {
    delete canvas_;
    canvas_ = nullptr;
  }
  delete notice_;
  notice_ = nullptr;
  delete video_.data();
  engine_.reset();
  JoinWorkers();
  plat::DestroyWindow(hwnd_);
  TakeDone(this);
}

void CocxPlayer::JoinWorkers() {
  abort_ = true;
  std::vector<std::unique_ptr<plat::JobThread>> ds;
  {
    std::lock_guard<std::mutex> l(jobLock_);
    ds.swap(downloads_);
    cursorQueue_.clear();
  }
  for (auto& t : ds) t->Join();
  cursorThread_.Join();
}

bool CocxPlayer::CreateControl(QWidget* parent, int32_t width, int32_t height) {
  if (created_) return false;
  setParent(parent);
  extentW_ = width;
  extentH_ = height;
  resize(width, height);
  dcW_ = ClampW(width);
  dcH_ = ClampH(height);
  PlayerTrace("[CocxPlayer::OnCreate] m_lAutoStart=%d W%d H%d\n", autoStart_, dcW_, dcH_);
  engine_->SetDisplaySize(dcW_, dcH_);

  panel_ = new CMediaPanel(this, *this);
  panel_->setGeometry(0, height - 21, width, 21);
  panel_->hide();
  volume_ = new CMediaVerticalSlider(this, 0, 1.0 - engine_->streamVolume() / 65535.0,
                                     [this](double p) { engine_->SetStreamVolume(static_cast<uint32_t>((1 - p) * 65535)); });
  volume_->Place();
  rate_ = new CMediaVerticalSlider(this, 1, CMediaVerticalSlider::PositionForSpeed(engine_->speed()),
                                   [this](double p) { ApplySpeed(CMediaVerticalSlider::SpeedAt(p)); });
  rate_->Place();
  info_ = new CInfo(this);
  info_->move(width - 246, height - 76);

  // The mode the window works in.
  const bool given = srcGiven_ || fileNameGiven_;
  const int32_t m = uiMode_;
  auto byAutoStart = [this] { return autoStart_ == -1 ? 1 : autoStart_ == 0 ? 2 : 3; };
  if (m == 0 || m == 5)
    uiMode_ = 0;
  else if (m < 0)
    uiMode_ = given ? byAutoStart() : 0;
  else if (m == 1)
    uiMode_ = 1;
  else
    uiMode_ = given ? byAutoStart() : 1;
  volume_->hide();
  rate_->hide();

  menu_ = new QMenu(this);
  auto add = [this](const char* text, uint32_t id) {
    QAction* a = menu_->addAction(text);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
  };
  add("&Play", ID_PLAY);
  pauseAction_ = add("Pause", ID_PAUSE);
  pauseAction_->setCheckable(true);
  add("&Stop", ID_STOP);
  fullAction_ = add("&Full Screen", ID_FULLSCREEN);
  fullAction_->setCheckable(true);
  menu_->addSeparator();
  add("&About ...", ID_ABOUT);

  if (uiMode_ > 1 && uiMode_ != 5 && OpenMedia(false) && engine_->doSetPos(0, false, true) && uiMode_ > 2)
    engine_->Play();

  ready_ |= 2;
  created_ = true;
  plat::PostMessage(hwnd_, CreateFinishMessage, 0, 0);

  housekeeping_.setInterval(250);
  connect(&housekeeping_, &QTimer::timeout, this, [this] { Housekeeping(); });
  housekeeping_.start();
  speedMenu_ = new QMenu(this);
  const std::pair<const char*, uint32_t> speeds[] = {{"Faster", ID_SPEED_FASTER},
                                                     {"Faster (fine)", ID_SPEED_FASTER_FINE},
                                                     {"Normal", ID_SPEED_NORMAL},
                                                     {"Slower (fine)", ID_SPEED_SLOWER_FINE},
                                                     {"Slower", ID_SPEED_SLOWER}};
  for (auto& [text, id] : speeds) {
    QAction* a = speedMenu_->addAction(text);
    connect(a, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
  }
  lastMoveTick_ = plat::GetTickCount64();
  show();
  return true;
}

bool CocxPlayer::OpenMedia(bool forceAbsolute) {
  // An absolute local path is itself, not a name relative to the document.
  const std::string& name = engine_->fileName();
  const bool absolute = name.size() > 1 && name[0] == '/' && name[1] != '/';
  delete video_.data();  // each open places its camera window anew
  cameraHidden_ = true;
  UpdateCameraOutput();
  const int32_t r = engine_->InitFile(forceAbsolute || absolute);
  update();
  if (engine_->state() < kStateOpen) return false;
  if (panel_) {
    // The second build's bar has no chapters.
    panel_->InitForMedia(engine_->fileName(), engine_->byteRange(), engine_->duration(), !engine_->bv());
    panel_->ShowCursorButtons(realCursor_ != 0);
    panel_->ShowFullScreenButtons(fullScreen_);
  }
  return r > 0;
}

// ---- messages ----

intptr_t CocxPlayer::WndProc(uint32_t msg, uintptr_t w, intptr_t l) {
  switch (msg) {
    case plat::WM_COMMAND:
      OnCommand(static_cast<uint32_t>(w));
      return 0;
    case kRepaintMessage:
      reinterpret_cast<std::atomic<bool>*>(l)->store(false);
      update();
      if (canvas_) reinterpret_cast<QWidget*>(canvas_)->update();
      if (video_) video_->update();
      if (panel_) panel_->Position(engine_->currentTime());
      return 0;
    case CameraWindowMessage:
      cameraHidden_ = w == 0;
      if (video_) {
        video_->setVisible(!cameraHidden_ && !fullScreen_);
        if (!cameraHidden_) video_->raise();
      }
      update();
      return 0;
    case SeekFinishMessage:
      if (panel_) panel_->Position(engine_->currentTime());
      Fire([](_IocxPlayerEvents* s) { s->OnSeekFinish(); });
      return 0;
    case LoadingFinishMessage:
      // The live header has come with the stream's open-ended duration.
      if (panel_ && panel_->barState() >= 0) panel_->SetDuration(engine_->duration(), engine_->currentTime());
      Fire([](_IocxPlayerEvents* s) { s->OnLoadingFinish(); });
      return 0;
    case DataFinishMessage:
      Fire([](_IocxPlayerEvents* s) { s->OnDataFinish(); });
      return 0;
    case CreateFinishMessage:
      Fire([](_IocxPlayerEvents* s) { s->OnCreateFinish(); });
      return 0;
    case PlayStateChangeMessage: {
      const auto st = static_cast<int32_t>(w);
      if (panel_) panel_->SetPlayState(st);
      Fire([st](_IocxPlayerEvents* s) { s->OnPlayStateChange(st); });
      return 0;
    }
    case LeaveFullScreenMessage:
      Fire([](_IocxPlayerEvents* s) { s->OnLeaveFullScreen(); });
      return 0;
    case PlayerErrorMessage: {
      const std::string text = engine_->OnErrorMessage(static_cast<int32_t>(w));
      if (info_ && !text.empty()) {
        info_->SetText(text);
        info_->show();
        info_->raise();
      }
      return 0;
    }
    case kDownloadDoneMessage:
    case kCursorDoneMessage: {
      std::vector<DoneJob> mine = TakeDone(this);
      for (DoneJob& d : mine) {
        if (!d.path.empty()) {
          if (d.ok) {
            const std::string p = d.path;
            Fire([&p](_IocxPlayerEvents* s) { s->OnDownloadFinish(p); });
          }
        } else if (d.ok) {
          SetSubstitute(d.bytes);
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

void CocxPlayer::Fire(const std::function<void(_IocxPlayerEvents*)>& f) {
  // A sink may unadvise itself (or another) while it is called.
  const std::vector<_IocxPlayerEvents*> sinks = sinks_;
  for (_IocxPlayerEvents* s : sinks)
    if (std::find(sinks_.begin(), sinks_.end(), s) != sinks_.end()) f(s);
}

void CocxPlayer::Advise(_IocxPlayerEvents* sink) {
  if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void CocxPlayer::Unadvise(_IocxPlayerEvents* sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void CocxPlayer::OnCommand(uint32_t id) {
  const int32_t ps = engine_->playState();
  switch (id) {
    case ID_ABOUT:
      ui::MsgBox(std::string("zqplayer ") + kPlayerVersion, ui::vbOKOnly, "About zqplayer");
      return;
    case ID_SPEED_FASTER:
      ApplySpeed((engine_->speed() + 10) / 10.0);
      return;
    case ID_SPEED_FASTER_FINE:
      ApplySpeed((engine_->speed() + 2) / 10.0);
      return;
    case ID_SPEED_NORMAL:
      ApplySpeed(1.0);
      return;
    case ID_SPEED_SLOWER_FINE:
      ApplySpeed((engine_->speed() - 2) / 10.0);
      return;
    case ID_SPEED_SLOWER:
      ApplySpeed((engine_->speed() - 10) / 10.0);
      return;
    case ID_PLAY:
      if (ps == PS_STOP) {
        if (engine_->state() < kStateOpen && !OpenMedia(false)) return;
        if (engine_->SetPos(0)) engine_->Play();
      } else if (ps == PS_PAUSE) {
        engine_->ResumePlayback();
        pauseAction_->setChecked(false);
      } else if (ps == PS_END_OF_STREAM) {
        if (engine_->SetPos(0)) engine_->Play();
      }
      return;
    case ID_PAUSE:
      if (ps == PS_PLAY) {
        engine_->PausePlayback();
        pauseAction_->setChecked(true);
      } else if (ps == PS_PAUSE) {
        engine_->ResumePlayback();
        pauseAction_->setChecked(false);
      }
      return;
    case ID_STOP:
      if (ps == PS_PLAY || ps == PS_PAUSE) engine_->StopPlayback();
      return;
    case ID_FULLSCREEN:
      if (ps >= PS_STOP && ps <= PS_END_OF_STREAM) {
        ToggleFullScreen();
        fullAction_->setChecked(fullScreen_);
        engine_->Play();
      }
      return;
    default:
      Fire([id](_IocxPlayerEvents* s) { s->OnMenuClick(static_cast<int32_t>(id)); });
      return;
  }
}

void CocxPlayer::ApplySpeed(double factor) {
  engine_->SetPlaybackSpeed(factor);
  if (rate_) rate_->SetSpeed(engine_->speed());
  if (panel_) panel_->SetSpeedText(engine_->speed() / 10.0);
}

// ---- window ----

void CocxPlayer::DrawPicture(QPainter& p, const QRect& target) {
  std::vector<uint8_t> px;
  int32_t w = 0, h = 0;
  engine_->CopySurface(px, w, h);
  if (w > 0 && h > 0 && px.size() >= static_cast<size_t>(w) * h * 3) {
    const int32_t srcW = std::min(dcW_, w), srcH = std::min(dcH_, h);
    // The surface is bottom-up B, G, R rows of w pixels.
    QImage up(srcW, srcH, QImage::Format_RGB32);
    for (int32_t y = 0; y < srcH; ++y) {
      const uint8_t* row = px.data() + static_cast<size_t>(h - 1 - y) * w * 3;
      auto* out = reinterpret_cast<QRgb*>(up.scanLine(y));
      for (int32_t x = 0; x < srcW; ++x) out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, up);
  } else {
    p.fillRect(target, Qt::black);
  }
  // The automatic camera picture sits in the top-right corner of where the
  // recorded screen is fitted into the picture area.
  if (autoVideo_ && !cameraHidden_) {
    const QImage cam = CameraImage(*engine_);
    const int32_t a = engine_->header().width, b = engine_->header().height, c = dcW_, d = dcH_;
    if (!cam.isNull() && a > 0 && b > 0) {
      int32_t pw = a, qh = b;
      if (a > c || b > d) {
        if (static_cast<double>(b) / d < static_cast<double>(a) / c) {
          pw = c;
          qh = static_cast<int32_t>(int64_t{b} * c / a);
        } else {
          pw = static_cast<int32_t>(int64_t{a} * d / b);
          qh = d;
        }
        if (c - pw < pw / 100 || c - pw < 10) pw = c;
        if (d - qh < qh / 100 || d - qh < 10) qh = d;
      }
      pw = pw / 4 * 4;
      qh = qh / 4 * 4;
      const int32_t left = (c - pw) / 2, top = (d - qh) / 2;
      if (pw >= cam.width() && qh >= cam.height())
        p.drawImage(QPoint(target.x() + left + pw - cam.width(), target.y() + top), cam);
    }
  }
  if (engine_->state() == kStateWrongPassword) {
    // Dark text on its own light box, readable on any picture.
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.drawText(target, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(engine_->openErrorText()));
  }
}

void CocxPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawPicture(p, rect());
}

void CocxPlayer::resizeEvent(QResizeEvent*) {
  if (!created_) return;
  const int32_t w = width(), h = height();
  PlayerTrace("[CocxPlayer::OnSize] W=%d H=%d m_nPlayState=%d\n", w, h, engine_->playState());
  if (info_ && info_->parentWidget() == this) info_->move(w - 246, h - 76);
  if (!panel_ || fullScreen_) return;
  panel_->MovePanel(0, h - 21, w);
  volume_->Place();
  rate_->Place();
  if (engine_->state() > 0 && uiMode_ != 0 && uiMode_ != 5) {
    // A Play still waiting for its seek is taken up again after this one.
    const bool starting = engine_->playPending();
    doResizeTo(w, h);
    engine_->SetPos(engine_->currentTime());
    const int32_t ps = engine_->playState();
    if (ps == PS_PLAY || ps == PS_PAUSE || starting) engine_->Play();
  }
}

void CocxPlayer::doResizeTo(int32_t w, int32_t h) {
  PlayerTrace("[CocxPlayer::doResizeTo] nWidth=%d nHeight=%d m_nState=%d\n", w, h, engine_->state());
  engine_->Terminator();
  dcW_ = std::clamp(w, 80, 2000);
  dcH_ = std::clamp(h, 60, 2000);
  engine_->SetDisplaySize(dcW_, dcH_);
}

void CocxPlayer::hideEvent(QHideEvent*) {
  // Hidden by its host: the workers stop.  Hiding because a top-level
  // ancestor is minimised or closed is not meant.
  if (!created_ || isVisibleTo(parentWidget())) return;
  PlayerTrace("[CocxPlayer::OnShowWindow] close\n");
  engine_->Terminator();
}

void CocxPlayer::contextMenuEvent(QContextMenuEvent* e) {
  if (showMenu_ > 0 && engine_->state() > 0 && menu_) menu_->popup(e->globalPos());
}

int32_t CocxPlayer::ZoneAt(int32_t x, int32_t width) const {
  if (hasPrev_ && x < width / 4) return -1;
  if (hasNext_ && x > 3 * width / 4) return 1;
  return 0;
}

void CocxPlayer::ZoneClick(int32_t x, int32_t width) {
  const int32_t z = ZoneAt(x, width);
  if (z == 0 || !panel_) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  setCursor(z < 0 ? Qt::SizeHorCursor : Qt::SizeHorCursor);
  const int32_t t = z < 0 ? panel_->PrevChapterTime() : panel_->NextChapterTime();
  if (t >= 0) engine_->SetPos2(t);
}

void CocxPlayer::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (uiMode_ != 5) setCursor(ZoneAt(p.x(), width()) != 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
  MouseMove(static_cast<int32_t>(e->buttons()), p.x(), p.y());
}

void CocxPlayer::mousePressEvent(QMouseEvent* e) {
  if (uiMode_ != 5 && e->button() == Qt::LeftButton) ZoneClick(static_cast<int32_t>(e->position().x()), width());
}

void CocxPlayer::mouseReleaseEvent(QMouseEvent* e) {
  if (uiMode_ != 5) setCursor(ZoneAt(static_cast<int32_t>(e->position().x()), dcW_) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

bool CocxPlayer::MouseMove(int32_t keys, int32_t x, int32_t y) {
  if (lastX_ == -1 && lastY_ == -1 && lastKeys_ == -1) {
    lastKeys_ = keys, lastX_ = x, lastY_ = y;
    return true;
  }
  if (keys == lastKeys_ && x == lastX_ && y == lastY_) return false;
  lastKeys_ = keys, lastX_ = x, lastY_ = y;
  PlayerTrace("[CocxPlayer::MouseMove] yPos = %d\n", y);
  lastMoveTick_ = plat::GetTickCount64();
  if (cursorHidden_) {
    if (QWidget* fs = fullScreenWindow()) fs->unsetCursor();
    cursorHidden_ = false;
  }
  if (uiMode_ == 5 && !fullScreen_) return true;
  if (panel_ && panel_->isHidden()) {
    panel_->show();
    panel_->raise();
  }
  return true;
}

void CocxPlayer::ShowSlider(int32_t mode) {
  if (!volume_ || !rate_) return;
  CMediaVerticalSlider* on = mode == 0 ? volume_ : rate_;
  CMediaVerticalSlider* off = mode == 0 ? rate_ : volume_;
  off->hide();
  on->Place();
  on->show();
  on->raise();
}

void CocxPlayer::Housekeeping() {
  const QWidget* under = QApplication::widgetAt(QCursor::pos());
  if (panel_) panel_->UpdateHighlights(under);
  if (panel_ && engine_->state() > 0 && panel_->barState() >= 0) panel_->Position(engine_->currentTime());
  const uint64_t idle = plat::GetTickCount64() - lastMoveTick_;
  if (idle >= 3000) {
    QWidget* fs = fullScreenWindow();
    if (fs && !cursorHidden_ && volume_->left() && rate_->left()) {
      fs->setCursor(Qt::BlankCursor);
      cursorHidden_ = true;
    }
    auto inside = [under](const QWidget* w) {
      for (const QWidget* u = under; u; u = u->parentWidget())
        if (u == w) return true;
      return false;
    };
    if (panel_ && panel_->isVisible() && !inside(panel_) && !inside(volume_) && !inside(rate_) &&
        !volume_->left() && !rate_->left()) {
      panel_->hide();
      volume_->hide();
      rate_->hide();
    }
  }
  if (idle >= 1000) {
    for (CMediaVerticalSlider* s : {volume_, rate_}) {
      if (s && s->left()) {
        s->hide();
        s->ClearLeft();
      }
    }
  }
}

QWidget* CocxPlayer::fullScreenWindow() { return canvas_; }

// ---- members ----

int32_t CocxPlayer::put_FileName(const std::string& name) {
  if (name.empty()) return S_OK;
  engine_->SetFileName(name);
  fileNameGiven_ = true;
  return S_OK;
}

int32_t CocxPlayer::put_SRC(const std::string& src) {
  if (src.empty()) return S_OK;
  engine_->SetFileName(src);
  showMenu_ = 0;
  srcGiven_ = fileNameGiven_ = true;
  return S_OK;
}

int32_t CocxPlayer::SetFile(const std::string& name) {
  PlayerTrace("[CocxPlayer::SetFile]\n");
  if (engine_->state() < 0) return S_OK;
  engine_->SetFileName(name);
  OpenMedia(true);
  return S_OK;
}

int32_t CocxPlayer::Stop() {
  engine_->StopPlayback();
  return S_OK;
}

int32_t CocxPlayer::get_DecodedFrameTime() { return std::max(engine_->decodedTime(), 0); }

int32_t CocxPlayer::put_ShowCursor(int32_t v) {
  showCursor_ = v;
  engine_->SetShowCursor(v != 0);
  return S_OK;
}

std::string CocxPlayer::GetVersion() { return kPlayerVersion; }

int32_t CocxPlayer::InitPlayer() {
  update();
  return S_OK;
}

int32_t CocxPlayer::ResizeTo(int32_t width, int32_t height) {
  PlayerTrace("[CocxPlayer::ResizeTo]\n");
  doResizeTo(width, height);
  return S_OK;
}

int32_t CocxPlayer::EnterFullScreen() {
  if (!fullScreen_) {
    ToggleFullScreen();
    engine_->Play();
  }
  if (fullScreen_) ShowNotice();
  return S_OK;
}

int32_t CocxPlayer::LeaveFullScreen() {
  if (fullScreen_) {
    leaveRequest_ = true;
    const bool starting = engine_->playPending();
    ToggleFullScreen();
    if (engine_->playState() == PS_PLAY || starting) engine_->Play();
  }
  return S_OK;
}

int32_t CocxPlayer::get_LoadingPercent() {
  // The engine does not expose the bytes since the seek; what it has
  // decoded against what the run needs to start tells the same story.
  const int32_t base = engine_->baseTime(), d = engine_->decodedTime();
  if (d < 0 || engine_->state() < kStateOpen) return 0;
  const int32_t need = std::min(4000, std::max(engine_->duration() - 64 - base, 1));
  return std::clamp((d - base) * 100 / need, 0, 100);
}

int32_t CocxPlayer::EnableLoadingStatus(int32_t enable) {
  loadingStatus_ = static_cast<uint8_t>(enable);
  return S_OK;
}

int32_t CocxPlayer::Play() {
  engine_->Play();
  return S_OK;
}

int32_t CocxPlayer::SetPos(int32_t t) {
  engine_->SetPos(t);
  return S_OK;
}

int32_t CocxPlayer::GetDuration() {
  const int32_t d = engine_->state() >= kStateOpen ? engine_->duration() : 0;
  return d == 0 ? 100 : d;
}

int32_t CocxPlayer::Pause() {
  engine_->PausePlayback();
  return S_OK;
}

int32_t CocxPlayer::Resume() {
  engine_->ResumePlayback();
  return S_OK;
}

int32_t CocxPlayer::put_Volume(uint16_t v) {
  engine_->SetMuted(v == 0);
  return S_OK;
}

int32_t CocxPlayer::put_Noise(int16_t v) {
  noise_ = v;
  return S_OK;
}

int32_t CocxPlayer::VideoExist() { return (engine_->header().attributes & 7) != 0 ? 1 : 0; }

void CocxPlayer::UpdateCameraOutput() {
  engine_->SetCameraOutput((video_ || autoVideo_ != 0) && !fullScreen_, !cameraHidden_);
}

int32_t CocxPlayer::SetVideoWindowOffset(int32_t x, int32_t y, int32_t w, int32_t h) {
  cameraW_ = static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF));
  cameraH_ = static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF));
  engine_->SetCameraSize(cameraW_, cameraH_);
  if (engine_->state() <= 0 || (engine_->header().attributes & zq::kAttrCameraMask) == 0) return S_OK;
  PlayerTrace("[CocxPlayer::SetVideoWindowOffset] (%d, %d, %d, %d)\n", x, y, w, h);
  QWidget* parent = parentWidget();
  if (!parent) return S_OK;
  const QPoint at = parent->mapFromGlobal(mapToGlobal(QPoint(0, 0)) + QPoint(x, y));
  if (video_) {
    video_->move(at);
    video_->setVisible(!cameraHidden_ && !fullScreen_);
  } else {
    video_ = new CVideo(parent, *this);
    video_->setGeometry(at.x(), at.y(), cameraW_, cameraH_);
    video_->hide();
    cameraHidden_ = true;
    PlayerTrace("[CVideo::InitVideo] w=%d h=%d\n", int{cameraW_}, int{cameraH_});
  }
  UpdateCameraOutput();
  return S_OK;
}

int32_t CocxPlayer::SetAutoVideoWindow(int32_t enable) {
  autoVideo_ = enable;
  UpdateCameraOutput();
  const uint32_t bits = engine_->header().attributes & 7;
  if (!enable || engine_->state() < 1 || bits == 0) return S_OK;
  int32_t w = (bits & 1) ? 160 : (bits & 2) ? 240 : 320;
  int32_t h = w * 3 / 4;
  const int32_t limit = engine_->header().width / 5;
  while (w > limit) {
    if (w >= 320) {
      w = 240, h = 180;
    } else if (w >= 240) {
      w = 160, h = 120;
    } else {
      break;
    }
  }
  cameraW_ = static_cast<uint16_t>(w);
  cameraH_ = static_cast<uint16_t>(h);
  engine_->SetCameraSize(w, h);
  UpdateCameraOutput();
  return S_OK;
}

int32_t CocxPlayer::put_AutoStart(int32_t v) {
  autoStart_ = v;
  return S_OK;
}

int32_t CocxPlayer::get_isReady() {
  if (engine_->state() < 0) return 0;
  return (ready_ & 7) == 7 ? 1 : 0;
}

int32_t CocxPlayer::put_ShowMenu(int32_t v) {
  showMenu_ = v;
  return S_OK;
}

int32_t CocxPlayer::put_uiMode(int32_t v) {
  uiMode_ = v;
  return S_OK;
}

int32_t CocxPlayer::put_ByteRange(int32_t v) {
  engine_->SetByteRange(v != 0);
  return S_OK;
}

int32_t CocxPlayer::put_Speed(int32_t tenths) {
  ApplySpeed(tenths / 10.0);
  return S_OK;
}

int32_t CocxPlayer::put_RealCursor(int32_t v) {
  realCursor_ = v;
  engine_->SetRealCursor(v != 0);
  if (panel_) panel_->ShowCursorButtons(v != 0);
  update();
  if (canvas_) reinterpret_cast<QWidget*>(canvas_)->update();
  return S_OK;
}

int32_t CocxPlayer::SetPlayList(const std::string& sources, int32_t sourceCount, const AudioSegRecord* audio,
                                int32_t audioCount, const FrameSegRecord* frames, int32_t frameCount) {
  engine_->SetPlayList(sources, sourceCount, audio, audioCount, frames, frameCount);
  return S_OK;
}

int32_t CocxPlayer::SetZqpFile(const std::string& path) {
  if (!panel_) return E_FAIL;
  panel_->SetChapterPath(path);
  return S_OK;
}

// ---- persistence ----

void CocxPlayer::Load(const PropertyBag& bag) {
  auto num = [&bag](const char* k, int32_t& out) {
    auto it = bag.find(k);
    if (it == bag.end()) return false;
    out = static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
    return true;
  };
  auto str = [&bag](const char* k) -> std::string {
    auto it = bag.find(k);
    return it == bag.end() ? std::string() : it->second;
  };
  int32_t v = 0;
  // HIMETRIC: 2540 per inch, 96 pixels per inch.
  if (num("_cx", v)) extentW_ = v * 96 / 2540;
  if (num("_cy", v)) extentH_ = v * 96 / 2540;
  put_Cursor(str("Cursor"));
  put_FileName(str("FileName"));
  if (num("ShowCursor", v)) put_ShowCursor(v);
  if (num("AutoStart", v)) put_AutoStart(v);
  if (num("ShowMenu", v)) put_ShowMenu(v);
  put_SRC(str("SRC"));
  if (num("ByteRange", v)) put_ByteRange(v);
  if (num("RealCursor", v)) put_RealCursor(v);
}

void CocxPlayer::Save(PropertyBag& bag) {
  bag["_cx"] = std::to_string(static_cast<uint32_t>(extentW_) * 2540 / 96);
  bag["_cy"] = std::to_string(static_cast<uint32_t>(extentH_) * 2540 / 96);
  bag["Cursor"] = get_Cursor();
  bag["FileName"] = get_FileName();
  bag["ShowCursor"] = std::to_string(get_ShowCursor());
  bag["AutoStart"] = std::to_string(get_AutoStart());
  bag["ShowMenu"] = std::to_string(get_ShowMenu());
  bag["SRC"] = get_SRC();
  bag["ByteRange"] = std::to_string(get_ByteRange());
  bag["RealCursor"] = std::to_string(get_RealCursor());
}

}  // namespace zqplayer
