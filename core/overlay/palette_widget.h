#pragma once
// The tool palette ("canvas_tool"): a child of an overlay with the colour,
// eraser-size, width, shape, pen and eraser buttons, and on the canvas a
// close and a hide button; the canvas's palette can be dragged sideways.
#include <QWidget>

#include "core/overlay/overlay_state.h"

namespace overlay {

class OverlayWindow;

class PaletteWidget : public QWidget {
 public:
  PaletteWidget(OverlayWindow* overlay, PaletteMode mode);

  // Lays the buttons out again from the drawing state and repaints.
  void Refresh();
  const PaletteButtons& Buttons() const { return buttons_; }
  PaletteMode Mode() const { return mode_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Command(int index, QPoint globalPos);
  void DrawButtonFrame(QPainter& p, const QRect& r, int frame);

  OverlayWindow* overlay_;
  PaletteMode mode_;
  PaletteButtons buttons_;
  int hover_ = -1, pressed_ = -1;
  bool dragging_ = false;
  int pressGlobalX_ = 0, pressPaletteX_ = 0;
};

}  // namespace overlay
