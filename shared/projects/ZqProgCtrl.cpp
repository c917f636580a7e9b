#include "shared/projects/ZqProgCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <cstdlib>

namespace {

std::string Text(uint32_t v) { return std::to_string(v); }

uint32_t ReadColour(const ZqProgCtrl::PropertyBag& bag, const char* key, uint32_t def) {
  auto it = bag.find(key);
  if (it == bag.end()) return def;
  char* end = nullptr;
  const unsigned long v = std::strtoul(it->second.c_str(), &end, 10);
  return end && *end == '\0' && !it->second.empty() ? static_cast<uint32_t>(v) : def;
}

}  // namespace

ZqProgCtrl::ZqProgCtrl(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor ZqProgCtrl::ToQColor(uint32_t c) {
  if (c & kSystemColour) {
    const QPalette pal = QApplication::palette();
    switch (c & 0xFF) {
      case 5: return pal.color(QPalette::Base);
      case 8: return pal.color(QPalette::Text);
      case 13: return pal.color(QPalette::Highlight);
      case 15: return pal.color(QPalette::Button);
      case 18: return pal.color(QPalette::ButtonText);
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void ZqProgCtrl::SetForeColor(uint32_t c) {
  foreColor_ = c;
  changed_ = true;
  Redraw();
}

void ZqProgCtrl::SetBackColor(uint32_t c) {
  backColor_ = c;
  changed_ = true;
}

void ZqProgCtrl::SetBorderColor(uint32_t c) {
  borderColor_ = c;
  changed_ = true;
  Redraw();
}

void ZqProgCtrl::SetEnabled(bool on) {
  setEnabled(on);
  changed_ = true;
}

void ZqProgCtrl::set_value(float v) {
  value_ = v > 1 ? 1 : v;
  changed_ = true;
  Redraw();
}

void ZqProgCtrl::ReadProperties(const PropertyBag& bag) {
  foreColor_ = ReadColour(bag, "ForeColor", kHighlight);
  backColor_ = ReadColour(bag, "BackColor", kWindowBackground);
  borderColor_ = ReadColour(bag, "BorderColor", kWindowText);
  auto enabled = bag.find("Enabled");
  setEnabled(enabled == bag.end() || enabled->second != "0");
  auto v = bag.find("Value");
  value_ = 0;
  if (v != bag.end()) {
    char* end = nullptr;
    const float f = std::strtof(v->second.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(f)) value_ = f > 1 ? 1 : f;
  }
  Redraw();
}

void ZqProgCtrl::WriteProperties(PropertyBag& bag) const {
  const std::pair<const char*, std::string> values[] = {
      {"ForeColor", Text(foreColor_)}, {"BackColor", Text(backColor_)}, {"BorderColor", Text(borderColor_)},
      {"Enabled", isEnabled() ? "1" : "0"}, {"Value", std::to_string(value_)}};
  for (const auto& [key, value] : values) bag.insert_or_assign(key, value);
  changed_ = false;
}

float ZqProgCtrl::FractionAt(int x) const {
  const int w = width();
  if (x < 2) return 0;
  if (x >= w - 2) return 1;
  return static_cast<float>(x - 1) / static_cast<float>(w - 3);
}

void ZqProgCtrl::Redraw() {
  const int W = width(), H = height();
  if (W <= 0 || H <= 0) return;
  if (picture_.size() != size()) picture_ = QImage(size(), QImage::Format_RGB32);
  picture_.fill(ToQColor(backColor_));
  QPainter p(&picture_);
  const int w = static_cast<int>(std::nearbyint((W - 3) * static_cast<double>(value_)));
  const int x = w + 1;
  if (w > 0) p.fillRect(QRect(QPoint(1, 1), QPoint(x, H - 2)), ToQColor(foreColor_));
  p.setPen(QColor(0, 0, 0));
  p.drawLine(x, 1, x, H - 2);  // the end point is not drawn
  p.setPen(ToQColor(borderColor_));
  p.drawRect(0, 0, W - 1, H - 1);
  p.end();
  update();
}

void ZqProgCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (picture_.isNull()) p.fillRect(rect(), ToQColor(backColor_));
  else p.drawImage(0, 0, picture_);
}

void ZqProgCtrl::resizeEvent(QResizeEvent*) { Redraw(); }

void ZqProgCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (MouseMove) MouseMove(FractionAt(static_cast<int>(e->position().x())));
}

void ZqProgCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const float f = FractionAt(static_cast<int>(e->position().x()));
  if (f != value_) {
    set_value(f);
    if (ValueChange) ValueChange();
  }
  if (MouseUp) MouseUp();
}
