#include "player/panel_controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zqplayer {
namespace {

struct ButtonInfo {
  const char* tip;
  int32_t width;
  int32_t state;
};
// Tooltip text, icon width, initial state by button type.
constexpr ButtonInfo kButtons[12] = {
    {"Prev", 19, 0},        {"Play", 35, 1},        {"Pause", 35, 1},        {"Next", 19, 0},
    {"Full Screen Mode", 27, 1}, {"Skip back", 19, 0}, {"Skip forward", 29, 0}, {nullptr, 27, 0},
    {"Playback rate", 27, 0},  {"Window Mode", 27, 1}, {"Real Cursor On", 21, 1}, {"Real Cursor Off", 21, 1},
};

QFont SmallFont() {
  QFont f("Arial");
  f.setPointSize(8);
  return f;
}

void ForwardMove(QWidget* w, QMouseEvent* e, const MouseMoveFn& move) {
  (void)w;
  if (!move) return;
  const QPoint g = e->globalPosition().toPoint();
  move(static_cast<int32_t>(e->buttons()), g.x(), g.y());
}

// The glyph of a button: simple shapes in the glyph colour.
void DrawGlyph(QPainter& p, int32_t type, const QRect& r, QColor c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const int cx = r.center().x(), cy = r.center().y();
  switch (type) {
    case BT_PLAY: {
      const QPoint tri[3] = {{cx - 4, cy - 6}, {cx - 4, cy + 6}, {cx + 6, cy}};
      p.drawPolygon(tri, 3);
      break;
    }
    case BT_PAUSE:
      p.drawRect(cx - 5, cy - 6, 4, 12);
      p.drawRect(cx + 2, cy - 6, 4, 12);
      break;
    case BT_PREV:
    case BT_SKIP_BACK: {
      const QPoint tri[3] = {{cx + 4, cy - 5}, {cx + 4, cy + 5}, {cx - 3, cy}};
      p.drawPolygon(tri, 3);
      p.drawRect(cx - 5, cy - 5, 2, 10);
      break;
    }
    case BT_NEXT:
    case BT_SKIP_FORWARD: {
      const QPoint tri[3] = {{cx - 4, cy - 5}, {cx - 4, cy + 5}, {cx + 3, cy}};
      p.drawPolygon(tri, 3);
      p.drawRect(cx + 4, cy - 5, 2, 10);
      break;
    }
    case BT_FULLSCREEN:
    case BT_WINDOW:
      p.setBrush(Qt::NoBrush);
      p.setPen(c);
      p.drawRect(cx - 7, cy - 5, type == BT_FULLSCREEN ? 14 : 9, type == BT_FULLSCREEN ? 10 : 7);
      break;
    case BT_VOLUME: {
      p.drawRect(cx - 7, cy - 3, 4, 6);
      const QPoint cone[4] = {{cx - 3, cy - 3}, {cx + 3, cy - 7}, {cx + 3, cy + 7}, {cx - 3, cy + 3}};
      p.drawPolygon(cone, 4);
      break;
    }
    case BT_REAL_ON:
    case BT_REAL_OFF: {
      const QPoint arrow[3] = {{cx - 4, cy - 7}, {cx - 4, cy + 5}, {cx + 4, cy + 1}};
      if (type == BT_REAL_ON) {
        p.drawPolygon(arrow, 3);
      } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(c);
        p.drawPolygon(arrow, 3);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::string ClockText(int32_t ms) {
  const int32_t s = std::max(ms, 0) / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// ---- CButton ----

CButton::CButton(QWidget* parent, int32_t type, MouseMoveFn move, std::function<void(int32_t)> click)
    : QWidget(parent), type_(std::clamp(type, 0, 11)), state_(kButtons[type_].state), move_(std::move(move)),
      click_(std::move(click)) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (kButtons[type_].tip) setToolTip(kButtons[type_].tip);
  resize(kButtons[type_].width, 21);
}

void CButton::Enable(bool on) {
  const int32_t before = state_;
  if (on && state_ == 0) state_ = 1;
  if (!on && state_ > 0) state_ = 0;
  if (state_ != before) update();
}

void CButton::Highlight(bool on) {
  const int32_t before = state_;
  if (on && state_ == 1) state_ = 2;
  if (!on && state_ == 2) state_ = 1;
  if (state_ != before) update();
}

void CButton::SetSpeed(double s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%1.1fx", s);
  text_ = buf;
  update();
}

void CButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(art::kBar));
  const QRect icon(0, 0, kButtons[type_].width, 21);
  p.fillRect(icon, QColor::fromRgb(art::kButton[state_]));
  DrawGlyph(p, type_, icon, QColor::fromRgb(art::kGlyph[state_]));
  if (type_ == BT_RATE) {
    p.setFont(SmallFont());
    p.setPen(QColor::fromRgb(art::kGlyph[1]));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text_));
  }
}

void CButton::mouseMoveEvent(QMouseEvent* e) {
  ForwardMove(this, e, move_);
  if (onHover) onHover();
}

void CButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && click_) click_(type_);
}

// ---- CLabel ----

CLabel::CLabel(QWidget* parent, int32_t type, MouseMoveFn move)
    : QWidget(parent), type_(type), move_(std::move(move)) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(type == Counter ? "Outline" : "Time");
}

void CLabel::SetCounter(int32_t current, int32_t count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d", current, count);
  text_ = buf;
  update();
}

void CLabel::SetTime(int32_t t, int32_t duration) {
  text_ = ClockText(std::min(t, duration)) + " / " + ClockText(duration);
  update();
}

void CLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(art::kLabel));
  p.setFont(SmallFont());
  p.setPen(QColor::fromRgb(art::kGlyph[1]));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text_));
}

void CLabel::mouseMoveEvent(QMouseEvent* e) { ForwardMove(this, e, move_); }

void CLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && type_ == Counter && onClick)
    onClick(static_cast<int32_t>(e->globalPosition().x()));
}

// ---- CTooltip ----

CTooltip::CTooltip(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
  setFont(SmallFont());
  const QFontMetrics m(font());
  resize(m.horizontalAdvance(QString::fromStdString(text_)) + 4, m.height());
}

void CTooltip::SetTime(int32_t t) {
  const std::string s = ClockText(t);
  const bool resized = s.size() != text_.size();
  text_ = s;
  if (resized) {
    const QFontMetrics m(font());
    resize(m.horizontalAdvance(QString::fromStdString(text_)) + 4, m.height());
  }
  update();
}

void CTooltip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(art::kTipBack));
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text_));
}

// ---- CMediaSlider ----

CMediaSlider::CMediaSlider(QWidget* parent, MouseMoveFn move, std::function<void(double)> seekFraction)
    : QWidget(parent), tip_(new CTooltip(this)), move_(std::move(move)), seek_(std::move(seekFraction)) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  tip_->hide();
}

void CMediaSlider::SetPosition(int32_t t, int32_t duration) {
  duration_ = duration;
  pos_ = duration > 0 ? std::clamp(static_cast<double>(t) / duration, 0.0, 1.0) : 0.0;
  update();
}

int32_t CMediaSlider::KnobX() const {
  const int32_t right = width();
  const auto k = static_cast<int32_t>((right - 14) * pos_);
  if (k <= 0) return 0;
  if (k >= right - 14) return right - 14;
  return k;
}

void CMediaSlider::HideTipUnless(const QWidget* under) {
  if (under != this && tip_->isVisible()) tip_->hide();
}

void CMediaSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int32_t right = width(), h = height();
  p.fillRect(0, 0, 4, h, QColor::fromRgb(art::kTrackEnd));
  p.fillRect(4, 0, std::max(right - 8, 0), h, QColor::fromRgb(art::kTrack));
  p.fillRect(right - 4, 0, 4, h, QColor::fromRgb(art::kTrackEnd));
  const int32_t k = KnobX();
  const bool atEnd = k == 0 || k == right - 14;
  p.fillRect(k, 0, 14, 21, QColor::fromRgb(atEnd ? art::kKnobEnd : art::kKnob));
}

void CMediaSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!move_) return;
  const QPoint g = e->globalPosition().toPoint();
  if (!move_(static_cast<int32_t>(e->buttons()), g.x(), g.y())) return;
  const double x = e->position().x();
  tip_->SetTime(static_cast<int32_t>(duration_ * (x / std::max(width(), 1))));
  const QScreen* s = screen();
  const int32_t screenW = s ? s->geometry().width() : 0;
  int32_t tx = g.x() + 2;
  if (screenW < tip_->width() + g.x() + 2) tx = g.x() - tip_->width() + 2;
  tip_->move(tx, g.y() - height() - 2);
  tip_->show();
  tip_->raise();
}

void CMediaSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && seek_) seek_(e->position().x() / std::max(width(), 1));
}

// ---- CMediaVerticalSlider ----

CMediaVerticalSlider::CMediaVerticalSlider(QWidget* parent, int32_t mode, double initial,
                                           std::function<void(double)> apply)
    : QWidget(parent), mode_(mode), pos_(std::clamp(initial, 0.0, 1.0)), apply_(std::move(apply)) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(27, 70);
}

double CMediaVerticalSlider::PositionForSpeed(int32_t tenths) {
  // The inverse of SpeedAt: 2.0 at the top, 0.5 at the bottom.
  return std::clamp(1.0 - (tenths - 5) / 15.0, 0.0, 1.0);
}

void CMediaVerticalSlider::SetPosition(double p) {
  pos_ = std::clamp(p, 0.0, 1.0);
  update();
}

void CMediaVerticalSlider::SetSpeed(int32_t tenths) { SetPosition(PositionForSpeed(tenths)); }

void CMediaVerticalSlider::Place() {
  QWidget* p = parentWidget();
  if (!p || mode_ < 0 || mode_ > 1) return;
  const QRect r = p->rect();
  move(r.width() - (mode_ == Volume ? 222 : 195), r.height() - 91);
  resize(27, 70);
}

int32_t CMediaVerticalSlider::KnobY() const { return static_cast<int32_t>((height() - 10) * pos_); }

void CMediaVerticalSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int32_t h = height();
  p.fillRect(0, 0, 27, 4, QColor::fromRgb(art::kTrackEnd));
  p.fillRect(0, 4, 27, std::max(h - 8, 0), QColor::fromRgb(art::kVTrack));
  p.fillRect(0, h - 4, 27, 4, QColor::fromRgb(art::kTrackEnd));
  p.fillRect(0, KnobY(), 27, 10, QColor::fromRgb(art::kVKnob[mode_ == Rate ? 1 : 0]));
}

void CMediaVerticalSlider::ApplyAt(int32_t y) {
  // The knob's top follows the mouse the same way it is drawn, so a click
  // and the knob it leaves agree.
  SetPosition(static_cast<double>(y) / std::max(height() - 10, 1));
  if (apply_) apply_(pos_);
}

void CMediaVerticalSlider::mouseMoveEvent(QMouseEvent* e) {
  left_ = false;
  if (dragging_) ApplyAt(static_cast<int32_t>(e->position().y()));
}

void CMediaVerticalSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  ApplyAt(static_cast<int32_t>(e->position().y()));
}

}  // namespace zqplayer
