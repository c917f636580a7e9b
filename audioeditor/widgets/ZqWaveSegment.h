#pragma once
// The waveform segment control: one segment of a track drawn from its
// sampled peaks at its volume, filled when selected.  The model sets its
// members (IWaveSegment); Redraw places the widget at Left/Width and paints.
#include <QWidget>

#include "audioeditor/wave_segment.h"

class ZqWaveSegment : public QWidget, public IWaveSegment {
 public:
  explicit ZqWaveSegment(QWidget* track);
  void Redraw() override;
  // Set by the mouse editing while the segment is dragged.
  bool bDragging = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
