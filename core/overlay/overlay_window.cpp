#include "core/overlay/overlay_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/core_trace.h"
#include "core/engine/encoder_exports.h"
#include "core/overlay/overlay_art.h"
#include "core/overlay/overlay_exports.h"
#include "core/overlay/overlay_state.h"
#include "core/overlay/palette_widget.h"
#include "plat/hooks/virtual_keys.h"

namespace overlay {
namespace {

constexpr int kWhiteboardWidth = 400, kWhiteboardHeight = 300;
constexpr int kWhiteboardFromRight = 500, kWhiteboardFromTop = 100;
constexpr double kMiterLimit = 10, kEllipseMiterLimit = 1;

QColor PenColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPen StatePen(double miterLimit) {
  const OverlayState& s = TheOverlayState();
  QPen pen(PenColour(s.colour), s.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
  pen.setMiterLimit(miterLimit);
  return pen;
}

bool IsStrokeTool(int tool) { return tool == ToolPen || tool == ToolEraser; }

// Without a native key (another platform plugin) the keys of the table by Qt's codes.
int VirtualKeyOfQtKey(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kVkF1 + (k - Qt::Key_F1);
  if (k == Qt::Key_Escape) return kVkEscape;
  if (k == Qt::Key_Space) return kVkSpace;
  return 0;
}

}  // namespace

OverlayWindow::OverlayWindow(Kind kind, const QRect& rect, const QImage& screenCopy)
    : QWidget(nullptr,
              kind == Canvas ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                             : Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      kind_(kind) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);  // the canvas's palette comes back at the top edge
  setFocusPolicy(Qt::StrongFocus);
  TheOverlayState().tool = ToolPen;
  const QSize size = rect.size().expandedTo(QSize(1, 1));
  if (kind == Canvas) {
    background_ = screenCopy.size() == size ? screenCopy.convertToFormat(QImage::Format_RGB32)
                                            : QImage(size, QImage::Format_RGB32);
    if (screenCopy.size() != size) background_.fill(Qt::black);
    drawing_ = background_.copy();
    setGeometry(rect);
  } else {
    drawing_ = QImage(size, QImage::Format_RGB32);
    drawing_.fill(Qt::white);
    background_ = drawing_.copy();
    setWindowTitle("White Board");
    setGeometry(rect.right() + 1 - kWhiteboardFromRight, rect.top() + kWhiteboardFromTop, kWhiteboardWidth,
                kWhiteboardHeight);
  }
  SetOverlayCursor();
  palette_ = new PaletteWidget(this, kind == Canvas ? PaletteCanvas : PaletteWhiteboard);
}

OverlayWindow::~OverlayWindow() {
  if (capturing_ && IsStrokeTool(TheOverlayState().tool)) EndDraw();
}

void OverlayWindow::SetOverlayCursor() { setCursor(OverlayCursor(OverlayCursorId(TheOverlayState()))); }

void OverlayWindow::RefreshPalette() {
  if (palette_) palette_->Refresh();
}

void OverlayWindow::CloseOverlay() {
  if (kind_ == Canvas) DeleteCanvas();
  else DeleteWhiteboard();
}

void OverlayWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.drawImage(e->rect(), drawing_, e->rect());
  if (previewing_) DrawShape(p, TheOverlayState().tool, start_, previous_);
}

void OverlayWindow::DrawShape(QPainter& p, int tool, QPoint from, QPoint to) const {
  const OverlayState& s = TheOverlayState();
  switch (tool) {
    case ToolEllipse:
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(StatePen(kEllipseMiterLimit));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(from, to).normalized());
      break;
    case ToolRectangle:
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(StatePen(kMiterLimit));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(from, to).normalized());
      break;
    case ToolLine:
    case ToolArrow: {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(StatePen(kMiterLimit));
      p.drawLine(from, to);
      if (tool == ToolArrow) {
        // An open head ArrowSize pen widths wide and high.
        auto head = ArrowHead(PointF{double(from.x()), double(from.y())}, PointF{double(to.x()), double(to.y())},
                              s.penWidth);
        p.drawLine(QPointF(head[0].x, head[0].y), QPointF(to));
        p.drawLine(QPointF(head[1].x, head[1].y), QPointF(to));
      }
      break;
    }
    default:
      break;
  }
}

void OverlayWindow::PenLineTo(QPoint to) {
  QPainter p(&drawing_);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(StatePen(kMiterLimit));
  p.drawLine(previous_, to);
  const int pad = TheOverlayState().penWidth + 2;
  update(QRect(previous_, to).normalized().adjusted(-pad, -pad, pad, pad));
}

void OverlayWindow::EraseAt(QPoint pt) {
  const int e = TheOverlayState().eraserSize;
  const QRect square(pt.x() - 2 * e, pt.y() - 2 * e, 4 * e, 4 * e);
  QPainter p(&drawing_);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(square.topLeft(), background_, square);
  update(square);
}

void OverlayWindow::ErasePreview() {
  const OverlayState& s = TheOverlayState();
  Box b = PreviewBox(start_.x(), start_.y(), previous_.x(), previous_.y(), s.tool, s.penWidth);
  update(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
}

void OverlayWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() != Qt::LeftButton) return;
  capturing_ = true;
  start_ = previous_ = pt;
  const int tool = TheOverlayState().tool;
  if (tool == ToolPen) {
    StartDraw();
    PenLineTo(pt);  // a dot
  } else if (tool == ToolEraser) {
    StartDraw();
    EraseAt(pt);
  }
}

void OverlayWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (!capturing_) {
    // The hidden palette comes back when the mouse reaches the top edge.
    if (kind_ == Canvas && pt.y() <= 0 && palette_ && palette_->isHidden()) palette_->show();
    return;
  }
  switch (TheOverlayState().tool) {
    case ToolPen:
      PenLineTo(pt);
      break;
    case ToolEraser:
      EraseAt(pt);
      break;
    default:
      ErasePreview();
      previewing_ = true;
      previous_ = pt;
      ErasePreview();  // the new shape's box
      return;
  }
  previous_ = pt;
}

void OverlayWindow::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  OverlayState& s = TheOverlayState();
  if (e->button() == Qt::RightButton) {
    // Everything drawn is cleared.
    drawing_ = background_.copy();
    if (s.tool == ToolEraser) s.tool = ToolPen;
    update();
    SetOverlayCursor();
    RefreshPalette();
    return;
  }
  if (e->button() != Qt::LeftButton || !capturing_) return;
  capturing_ = false;
  if (IsStrokeTool(s.tool)) {
    EndDraw();
    return;
  }
  ErasePreview();
  previewing_ = false;
  previous_ = pt;
  QPainter p(&drawing_);
  DrawShape(p, s.tool, start_, pt);
  ErasePreview();
}

void OverlayWindow::HandleKey(const QKeyEvent* e) {
  // Under X11 the native key is the keysym, which tells the keypad's keys apart.
  int vk = plat::hooks::VirtualKeyOfKeysym(e->nativeVirtualKey());
  if (!vk) vk = VirtualKeyOfQtKey(e->key());
  KeyDown(vk, e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

void OverlayWindow::keyPressEvent(QKeyEvent* e) { HandleKey(e); }

void OverlayWindow::KeyDown(int vk, bool ctrlOrShift) {
  if (ApplyOverlayKey(TheOverlayState(), vk, ctrlOrShift) == KeyAction::Close) {
    CloseOverlay();
    return;
  }
  SetOverlayCursor();
  RefreshPalette();
}

void OverlayWindow::closeEvent(QCloseEvent* e) {
  // The whiteboard's close command closes it through the library.
  e->ignore();
  CloseOverlay();
}

}  // namespace overlay
