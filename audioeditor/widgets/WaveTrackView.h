#pragma once
// One track's canvas: the segments of the current slide, the red play line
// above them; a click asks for the time under the pointer.
#include <QWidget>
#include <functional>

class WaveTrackView : public QWidget {
 public:
  WaveTrackView(QWidget* parent, const QString& name);
  QWidget& PlayLine() { return line_; }
  // Keeps the play line above newly listed segments.
  void RaiseLine() { line_.raise(); }
  void SetSelected(bool on);
  std::function<void(int32_t column)> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget line_;
};
