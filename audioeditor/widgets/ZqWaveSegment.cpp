#include "audioeditor/widgets/ZqWaveSegment.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

ZqWaveSegment::ZqWaveSegment(QWidget* track) : QWidget(track) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void ZqWaveSegment::Redraw() {
  QWidget* track = parentWidget();
  const int h = track ? track->height() - 2 : height();
  setGeometry(static_cast<int>(std::lround(Left)), 1, std::max(1, static_cast<int>(std::lround(Width))),
              std::max(1, h));
  setVisible(Visible);
  update();
}

void ZqWaveSegment::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QColor back = selected ? QColor(0x30, 0x50, 0x80) : QColor(0x10, 0x20, 0x30);
  const QColor wave = selected ? QColor(0xa0, 0xff, 0xa0) : QColor(0x40, 0xd0, 0x60);
  p.fillRect(e->rect(), back);
  const int w = width(), h = height();
  const int mid = h / 2;
  p.setPen(QColor(0x60, 0x70, 0x80));
  p.drawLine(e->rect().left(), mid, e->rect().right(), mid);
  const size_t n = CSamples.size();
  if (n == 0 || w <= 0) return;
  // Each column shows the largest peak of the blocks it covers, scaled by
  // the segment's volume and clipped to the control.
  const double vol = std::max(0, volPercent) / 100.0;
  const double scale = (h / 2.0 - 1) / 32767.0;
  p.setPen(wave);
  const int x0 = std::max(0, e->rect().left()), x1 = std::min(w - 1, e->rect().right());
  for (int x = x0; x <= x1; ++x) {
    const size_t a = static_cast<size_t>(static_cast<double>(x) * n / w);
    const size_t b = std::max(a + 1, static_cast<size_t>(static_cast<double>(x + 1) * n / w));
    int peak = 0;
    for (size_t i = a; i < b && i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(CSamples[i])));
    const int dy = static_cast<int>(std::min(h / 2.0 - 1, peak * vol * scale));
    if (dy > 0) p.drawLine(x, mid - dy, x, mid + dy);
  }
  p.setPen(QColor(0x80, 0x90, 0xa0));
  p.drawRect(0, 0, w - 1, h - 1);
}

void ZqWaveSegment::mousePressEvent(QMouseEvent* e) {
  if (!MouseDown) return QWidget::mousePressEvent(e);
  e->accept();
  MouseDown(*this, e->button(), e->modifiers(), e->position().x());
}

void ZqWaveSegment::mouseMoveEvent(QMouseEvent* e) {
  if (!MouseMove) return QWidget::mouseMoveEvent(e);
  e->accept();
  MouseMove(*this, e->buttons(), e->position().x());
}

void ZqWaveSegment::mouseReleaseEvent(QMouseEvent* e) {
  if (!MouseUp) return QWidget::mouseReleaseEvent(e);
  e->accept();
  MouseUp(*this, e->button());
}
