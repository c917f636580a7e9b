#pragma once
// The waveform segment control: one segment of a track drawn from its
// sampled peaks at its volume, filled when selected.  The model sets its
// members (IWaveSegment); Redraw places the widget at Left/Width and paints.
#include <QWidget>
#include <functional>

#include "audioeditor/wave_segment.h"

class ZqWaveSegment : public QWidget, public IWaveSegment {
 public:
  explicit ZqWaveSegment(QWidget* track);
  // The segment's start time, not the widget's place (QWidget::pos).
  using IWaveSegment::pos;
  void Redraw() override;
  // Set by the mouse editing while the segment is dragged.
  bool bDragging = false;
  // The mouse on the segment; x in pixels from the control's left edge.
  std::function<void(ZqWaveSegment&, Qt::MouseButton, Qt::KeyboardModifiers, double x)> MouseDown;
  std::function<void(ZqWaveSegment&, Qt::MouseButtons, double x)> MouseMove;
  std::function<void(ZqWaveSegment&, Qt::MouseButton)> MouseUp;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};
