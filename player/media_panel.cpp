#include "player/media_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "player/ocx_player_impl.h"
#include "player/player_trace.h"

namespace zqplayer {
namespace {

const std::vector<ChapterItem> kNoChapters;

struct Place {
  int32_t type, x, w;  // x < 0: from the right edge
};
// Buttons in creation order with their places.
constexpr Place kLayout[] = {
    {BT_PLAY, 0, 35},          {BT_PAUSE, 0, 35},       {BT_PREV, 79, 19},       {BT_NEXT, 98, 19},
    {BT_SKIP_BACK, 117, 19},   {BT_SKIP_FORWARD, 136, 29}, {BT_VOLUME, -222, 27}, {BT_RATE, -195, 27},
    {BT_FULLSCREEN, -168, 27}, {BT_WINDOW, -168, 27},   {BT_REAL_ON, -141, 21},  {BT_REAL_OFF, -141, 21},
};

}  // namespace

CMediaPanel::CMediaPanel(QWidget* parent, CocxPlayer& owner) : QWidget(parent), owner_(owner) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(std::max(parent ? parent->width() : 180, 180), 21);
  MouseMoveFn move = [this](int32_t k, int32_t x, int32_t y) { return Move(k, x, y); };
  slider_ = new CMediaSlider(this, move, [this](double f) { SeekByByte(static_cast<int32_t>(duration_ * f)); });
  buttons_.assign(12, nullptr);
  for (const Place& p : kLayout) {
    auto* b = new CButton(this, p.type, move, [this](int32_t t) { ButtonClick(t); });
    buttons_[static_cast<size_t>(p.type)] = b;
    if (p.type == BT_VOLUME) b->onHover = [this] { owner_.ShowSlider(0); };
    if (p.type == BT_RATE) b->onHover = [this] { owner_.ShowSlider(1); };
  }
  rateButton_ = buttons_[BT_RATE];
  counter_ = new CLabel(this, CLabel::Counter, move);
  counter_->onClick = [this](int32_t x) { ChapterMenu(x); };
  time_ = new CLabel(this, CLabel::Time, move);
  for (int32_t t : {BT_PAUSE, BT_PREV, BT_NEXT, BT_SKIP_BACK, BT_SKIP_FORWARD, BT_WINDOW, BT_REAL_ON})
    buttons_[static_cast<size_t>(t)]->hide();
  slide_.setInterval(25);
  connect(&slide_, &QTimer::timeout, this, [this] {
    QWidget* p = parentWidget();
    if (!p) return slide_.stop();
    int32_t y = this->y() - 3;
    if (y + height() <= p->height()) {
      y = p->height() - height();
      slide_.stop();
    }
    QWidget::move(x(), y);
  });
  Layout();
}

const std::vector<ChapterItem>& CMediaPanel::chapters() const { return chapters_ ? *chapters_ : kNoChapters; }

void CMediaPanel::Layout() {
  const int32_t w = width(), h = height();
  const int32_t sx = chapters_ ? 79 : 35;
  PlayerTrace("[CMediaPanel::OnSize] MoveWindow: X=%d, Y=%d, Width=%d, Height=%d\n", sx, h - 21, w - sx - 222, 21);
  slider_->setGeometry(sx, h - 21, std::max(w - sx - 222, 0), 21);
  for (const Place& p : kLayout)
    buttons_[static_cast<size_t>(p.type)]->setGeometry(p.x < 0 ? w + p.x : p.x, 0, p.w, std::max(h, 21));
  counter_->setGeometry(35, 0, 44, 21);
  time_->setGeometry(w - 120, 0, 120, std::max(h, 21));
}

void CMediaPanel::resizeEvent(QResizeEvent*) { Layout(); }

void CMediaPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(art::kBar));
}

bool CMediaPanel::Move(int32_t keys, int32_t x, int32_t y) { return owner_.MouseMove(keys, x, y); }

void CMediaPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint g = e->globalPosition().toPoint();
  Move(static_cast<int32_t>(e->buttons()), g.x(), g.y());
}

CMediaPanel::~CMediaPanel() { StopChapterFetch(); }

void CMediaPanel::StopChapterFetch() {
  chapterStop_ = true;
  chapterFetch_.Join();
  chapterStop_ = false;
}

void CMediaPanel::LoadChapters(const std::string& media, bool byteRange) {
  StopChapterFetch();
  const uint32_t load = ++chapterLoad_;
  chapters_.reset();
  current_ = 0;
  delete menu_;
  menu_ = nullptr;
  const std::string name = ChapterFileFor(media, byteRange, chapterPath_);
  if (name.find("://") == std::string::npos) {
    ApplyChapters(ReadChapterFile(name));
    return;
  }
  // Posted events die with the panel, and the destructor joins the worker
  // first: the result never reaches a panel that is gone.
  chapterFetch_.Start("zqp-chapters", [this, name, load] {
    std::optional<std::string> text = ReadChapterFile(name, [this] { return chapterStop_.load(); });
    QMetaObject::invokeMethod(
        this,
        [this, load, text = std::move(text)] {
          if (load != chapterLoad_) return;
          ApplyChapters(text);
          counter_->SetCounter(current_ + 1, static_cast<int32_t>(chapters().size()));
          Layout();
        },
        Qt::QueuedConnection);
  });
}

void CMediaPanel::ApplyChapters(const std::optional<std::string>& text) {
  if (!text) return;
  chapters_ = ParseChapters(*text);
  menu_ = new QMenu(this);
  for (size_t i = 0; i < chapters_->size(); ++i) {
    // A menu takes "&" for its mnemonic sign: a title's own is doubled.
    QAction* a = menu_->addAction(QString::fromStdString((*chapters_)[i].text).replace('&', "&&"));
    connect(a, &QAction::triggered, this, [this, i] {
      if (chapters_ && i < chapters_->size()) SeekByByte((*chapters_)[i].pos);
    });
  }
}

void CMediaPanel::SetDuration(int32_t duration, int32_t t) {
  duration_ = duration;
  Position(t);
}

void CMediaPanel::InitForMedia(const std::string& media, bool byteRange, int32_t duration, bool withChapters) {
  if (withChapters) {
    LoadChapters(media, byteRange);
  } else {
    chapters_.reset();
    current_ = 0;
  }
  buttons_[BT_PAUSE]->hide();
  buttons_[BT_PLAY]->show();
  counter_->SetCounter(current_ + 1, static_cast<int32_t>(chapters().size()));
  counter_->show();
  for (int32_t t : {BT_PREV, BT_NEXT, BT_SKIP_BACK, BT_SKIP_FORWARD}) buttons_[static_cast<size_t>(t)]->hide();
  ShowFullScreenButtons(owner_.get_FullScreen() != 0);
  ShowCursorButtons(owner_.get_RealCursor() != 0);
  buttons_[BT_VOLUME]->show();
  rateButton_->show();
  time_->show();
  barState_ = 0;
  duration_ = duration;
  Layout();
  Position(0);
}

void CMediaPanel::SetPlayState(int32_t ps) {
  static const char* const names[] = {"PS_STOP", "PS_PLAY", "PS_PAUSE", "PS_END_OF_STREAM"};
  if (ps < 0 || ps > 3) return;
  PlayerTrace("[CMediaPanel::SetPlayState] (%s)\n", names[ps]);
  const bool playing = ps == 1;
  barState_ = ps == 1 ? 2 : ps == 2 ? 3 : 1;
  buttons_[BT_PLAY]->setVisible(!playing);
  buttons_[BT_PAUSE]->setVisible(playing);
}

void CMediaPanel::Position(int32_t t) {
  const int32_t c = chapters_ ? ChapterAt(*chapters_, t) : -1;
  const auto count = static_cast<int32_t>(chapters().size());
  if (c >= 0 && c != current_) {
    current_ = c;
    counter_->SetCounter(current_ + 1, count);
  }
  if (barState_ == 2 || barState_ == 3) {
    const bool prev = current_ > 0, next = current_ < count - 1;
    buttons_[BT_PREV]->Enable(prev);
    buttons_[BT_NEXT]->Enable(next);
    owner_.SetChapterNeighbours(prev, next);
    buttons_[BT_SKIP_BACK]->Enable(current_ != 0);
    buttons_[BT_SKIP_FORWARD]->Enable(count != current_ + 1);
  }
  slider_->SetPosition(t, duration_);
  time_->SetTime(t, duration_);
}

void CMediaPanel::MovePanel(int32_t x, int32_t y, int32_t width) {
  PlayerTrace("[CMediaPanel::MovePanel] x=%d y=%d w=%d\n", x, y, width);
  setGeometry(x, y, std::max(width, 180), 21);
}

void CMediaPanel::MoveInto(QWidget* parent) {
  setParent(parent);
  MovePanel(0, parent->height() - 21, parent->width());
}

void CMediaPanel::ShowFullScreenButtons(bool fullScreen) {
  buttons_[BT_FULLSCREEN]->setVisible(!fullScreen);
  buttons_[BT_WINDOW]->setVisible(fullScreen);
}

void CMediaPanel::ShowCursorButtons(bool realCursor) {
  buttons_[BT_REAL_ON]->setVisible(!realCursor);
  buttons_[BT_REAL_OFF]->setVisible(realCursor);
}

int32_t CMediaPanel::PrevChapterTime() const {
  if (!chapters_ || current_ < 1 || current_ > static_cast<int32_t>(chapters_->size())) return 0;
  return (*chapters_)[static_cast<size_t>(current_ - 1)].pos;
}

int32_t CMediaPanel::NextChapterTime() const {
  if (!chapters_ || current_ + 1 >= static_cast<int32_t>(chapters_->size())) return -1;
  return (*chapters_)[static_cast<size_t>(current_ + 1)].pos;
}

void CMediaPanel::UpdateHighlights(const QWidget* under) {
  for (CButton* b : buttons_) {
    const bool chapterButton = b->type() == BT_PREV || b->type() == BT_NEXT || b->type() == BT_SKIP_BACK ||
                               b->type() == BT_SKIP_FORWARD;
    if (chapterButton && !chapters_) continue;
    b->HighlightByCursor(under);
  }
  slider_->HideTipUnless(under);
}

void CMediaPanel::SeekByByte(int32_t t) {
  PlayerTrace("[CMediaPanel::SeekByByte] (%d)\n", t);
  owner_.engine().SetPos2(t);
  if (QWidget* fs = owner_.fullScreenWindow()) fs->setFocus();
}

void CMediaPanel::ButtonClick(int32_t type) {
  const auto count = static_cast<int32_t>(chapters().size());
  auto pos = [this](int32_t i) { return (*chapters_)[static_cast<size_t>(i)].pos; };
  switch (type) {
    case BT_PREV:
      if (chapters_ && current_ > 0) SeekByByte(pos(current_ - 1));
      break;
    case BT_PLAY:
      if (barState_ == 3)
        owner_.Resume();
      else
        SeekByByte(0);
      break;
    case BT_PAUSE:
      owner_.Pause();
      break;
    case BT_NEXT:
      if (chapters_ && current_ < count - 1) SeekByByte(pos(current_ + 1));
      break;
    case BT_FULLSCREEN:
      owner_.SetLeaveRequest();
      owner_.PostCommand(ID_FULLSCREEN);
      ShowFullScreenButtons(true);
      break;
    case BT_SKIP_BACK:
      if (chapters_ && count > 0 && current_ != 0) SeekByByte(pos(0));
      break;
    case BT_SKIP_FORWARD:
      if (chapters_ && count > 0 && count != current_ + 1) SeekByByte(pos(count - 1));
      break;
    case BT_WINDOW:
      owner_.SetLeaveRequest();
      owner_.PostCommand(ID_FULLSCREEN);
      ShowFullScreenButtons(false);
      break;
    case BT_REAL_ON:
      owner_.put_RealCursor(1);
      break;
    case BT_REAL_OFF:
      owner_.put_RealCursor(0);
      break;
    default:
      break;
  }
}

void CMediaPanel::ChapterMenu(int32_t screenX) {
  if (!menu_) return;
  QWidget* p = parentWidget();
  const int32_t bottom = p ? p->mapToGlobal(QPoint(0, p->height())).y() : 0;
  menu_->popup(QPoint(screenX, bottom - 21));
}

void CMediaPanel::SlideIn() {
  QWidget* p = parentWidget();
  if (!p) return;
  move(x(), p->height());
  slide_.start();
}

void CMediaPanel::showEvent(QShowEvent*) { SlideIn(); }

}  // namespace zqplayer
