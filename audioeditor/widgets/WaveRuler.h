#pragma once
// The time ruler over the tracks: ticks and labels counted from the slide's
// start; a click asks for the time under the pointer.
#include <QWidget>
#include <functional>

#include "audioeditor/wave_view_scale.h"

class WaveRuler : public QWidget {
 public:
  explicit WaveRuler(QWidget* parent);
  // Redraws for a slide of lengthMs whose last segment ends at rightEdge.
  void DrawRuler(int32_t lengthMs, int32_t rightEdge);
  const audioeditor::waveview::RulerLayout& Layout() const { return layout_; }
  // The 1-based column clicked.
  std::function<void(int32_t column)> OnClick;
  // The right button let go: the track-edit menu.
  std::function<void()> OnRightClick;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  audioeditor::waveview::RulerLayout layout_;
};
