#pragma once
// The canvas (a borderless window over the whole monitor that shows the
// screen as it was when it opened) and the whiteboard (a small captioned
// white window), drawn on with the pen, the eraser and the shape tools.
#include <QImage>
#include <QPoint>
#include <QWidget>

class QKeyEvent;

namespace overlay {

class PaletteWidget;

class OverlayWindow : public QWidget {
 public:
  enum Kind { Canvas, Whiteboard };

  // rect: the monitor's rectangle in screen pixels; screenCopy: what the
  // canvas shows and the eraser restores (ignored for the whiteboard).
  OverlayWindow(Kind kind, const QRect& rect, const QImage& screenCopy);
  ~OverlayWindow() override;

  Kind kind() const { return kind_; }
  // What the overlay shows (every finished stroke is in it) and what the
  // eraser restores; both of the monitor's size.
  const QImage& DrawingPicture() const { return drawing_; }
  const QImage& BackgroundPicture() const { return background_; }
  PaletteWidget* Palette() const { return palette_; }

  // A key pressed on the overlay or posted by its palette.
  void KeyDown(int vk, bool ctrlOrShift);
  void HandleKey(const QKeyEvent* e);
  void SetOverlayCursor();
  void RefreshPalette();
  // Closes through the library, so that the exports know it is gone.
  void CloseOverlay();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void DrawShape(QPainter& p, int tool, QPoint from, QPoint to) const;
  void PenLineTo(QPoint to);
  void EraseAt(QPoint pt);
  void ErasePreview();

  Kind kind_;
  QImage drawing_, background_;
  PaletteWidget* palette_ = nullptr;
  bool capturing_ = false, previewing_ = false;
  QPoint start_, previous_;
};

}  // namespace overlay
