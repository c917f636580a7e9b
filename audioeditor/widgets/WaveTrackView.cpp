#include "audioeditor/widgets/WaveTrackView.h"

#include <QMouseEvent>

WaveTrackView::WaveTrackView(QWidget* parent, const QString& name) : QWidget(parent), line_(this) {
  setAccessibleName(name);
  setAutoFillBackground(true);
  SetSelected(false);
  line_.setAutoFillBackground(true);
  QPalette red = line_.palette();
  red.setColor(QPalette::Window, Qt::red);
  line_.setPalette(red);
  line_.setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WaveTrackView::SetSelected(bool on) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, on ? QColor(0x20, 0x28, 0x30) : QColor(0x18, 0x18, 0x18));
  setPalette(pal);
}

void WaveTrackView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  line_.setGeometry(line_.x(), 0, 1, height());
}

void WaveTrackView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnClick) OnClick(static_cast<int32_t>(e->position().x()) + 1);
}
