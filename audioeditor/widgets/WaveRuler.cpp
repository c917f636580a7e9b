#include "audioeditor/widgets/WaveRuler.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "appbase/time_text.h"

WaveRuler::WaveRuler(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName("Ruler");
}

void WaveRuler::DrawRuler(int32_t lengthMs, int32_t rightEdge) {
  layout_ = audioeditor::waveview::LayOutRuler(lengthMs, rightEdge, width());
  update();
}

void WaveRuler::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), palette().window());
  p.setPen(Qt::black);
  const QFontMetrics fm(font());
  const int left = e->rect().left() - 100, right = e->rect().right() + 100;
  for (const auto& t : layout_.ticks) {
    if (t.x < left || t.x > right) continue;
    if (t.major) {
      const QString text = QString::fromStdString(modGlobal::SecToTimeStr(t.timeMs / 1000.f));
      const int w = fm.horizontalAdvance(text);
      p.drawText(layout_.LabelLeft(t, w, width()), 7 + fm.ascent(), text);
      p.drawLine(t.x, 1, t.x, 8);
    } else {
      p.drawLine(t.x, 2, t.x, 5);
    }
  }
}

void WaveRuler::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnClick) OnClick(static_cast<int32_t>(e->position().x()) + 1);
}

void WaveRuler::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && OnRightClick) OnRightClick();
}
