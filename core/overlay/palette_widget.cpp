#include "core/overlay/palette_widget.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "core/overlay/overlay_art.h"
#include "core/overlay/overlay_window.h"

namespace overlay {
namespace {

constexpr int kDragThreshold = 5;  // pixels before a press becomes a drag
constexpr int kFrameBorder = 3;
const QColor kOuter(0x64, 0x64, 0x64), kFace(0xF2, 0xF2, 0xF2), kGrip(0xA7, 0xA7, 0xA7), kEtch(0xCB, 0xCB, 0xCB);

}  // namespace

PaletteWidget::PaletteWidget(OverlayWindow* overlay, PaletteMode mode)
    : QWidget(overlay), overlay_(overlay), mode_(mode) {
  setObjectName("canvas_tool");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  setMouseTracking(true);
  PaletteSize size = PaletteSizeOf(mode);
  resize(size.width, size.height);
  if (mode == PaletteCanvas) move((overlay->width() - size.width) / 2, 0);
  Refresh();
  show();
}

void PaletteWidget::Refresh() {
  buttons_ = LayoutPalette(mode_, TheOverlayState());
  update();
}

void PaletteWidget::DrawButtonFrame(QPainter& p, const QRect& r, int frame) {
  // Nine parts with 3-pixel borders, so any button size keeps crisp edges.
  const QImage& src = ButtonFrames();
  const int sx = 25 * frame, sw = 25, sh = 24, b = kFrameBorder;
  const int xs[] = {0, b, sw - b, sw}, ys[] = {0, b, sh - b, sh};
  const int dx[] = {r.left(), r.left() + b, r.right() + 1 - b, r.right() + 1};
  const int dy[] = {r.top(), r.top() + b, r.bottom() + 1 - b, r.bottom() + 1};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p.drawImage(QRect(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), src,
                  QRect(sx + xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]));
}

void PaletteWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (mode_ == PaletteCanvas) {
    p.fillRect(rect(), kOuter);
    p.fillRect(rect().adjusted(1, 1, -1, -1), kFace);
    for (int y = 4; y <= 20; y += 2) {
      p.fillRect(4, y, 1, 1, kGrip);
      p.fillRect(6, y, 1, 1, kGrip);
    }
  } else {
    p.fillRect(rect(), kFace);
  }
  auto etch = [&p, this](int x) {
    p.fillRect(x, 3, 1, height() - 6, kEtch);
    p.fillRect(x + 1, 3, 1, height() - 6, Qt::white);
  };
  if (mode_ == PaletteCanvas) etch(buttons_[0].x - 3);
  for (int i = 1; i < kPaletteButtons; ++i) {
    const PaletteButton& a = buttons_[static_cast<size_t>(i - 1)];
    const PaletteButton& b = buttons_[static_cast<size_t>(i)];
    if (b.visible && b.x - (a.x + a.width) >= 4 && a.x < b.x) etch(b.x - 3);
  }
  const QImage& icons = PaletteIcons();
  for (int i = 0; i < kPaletteButtons; ++i) {
    const PaletteButton& b = buttons_[static_cast<size_t>(i)];
    if (!b.visible) continue;
    const QRect r(b.x, b.y, b.width, b.height);
    const bool isPressed = i == pressed_ && i == hover_;
    int frame = isPressed ? 2 : (i == hover_ ? 1 : 0);
    if (frame) DrawButtonFrame(p, r, frame);
    const int row = (b.selected ? kIconCell : 0) + (b.enabled ? 0 : 2 * kIconCell);
    const int inset = isPressed ? 4 : 3;
    const int cellWidth = i == BtnHide ? 7 : kIconCell;
    p.drawImage(QPoint(b.x + inset, b.y + inset), icons, QRect(kIconCell * i, row, cellWidth, kIconCell));
  }
}

void PaletteWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = PaletteHitTest(buttons_, e->position().toPoint().x(), e->position().toPoint().y());
  hover_ = -1;
  dragging_ = false;
  pressGlobalX_ = e->globalPosition().toPoint().x();
  pressPaletteX_ = x();
  update();
}

void PaletteWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->buttons() & Qt::LeftButton) {
    const int dx = e->globalPosition().toPoint().x() - pressGlobalX_;
    if (mode_ == PaletteCanvas && (dragging_ || std::abs(dx) > kDragThreshold)) {
      dragging_ = true;
      pressed_ = -1;
      int nx = std::clamp(pressPaletteX_ + dx, 0, std::max(0, overlay_->width() - width()));
      move(nx, y());
    }
    hover_ = PaletteHitTest(buttons_, pos.x(), pos.y());
    update();
    return;
  }
  int h = PaletteHitTest(buttons_, pos.x(), pos.y());
  if (h != hover_) {
    hover_ = h;
    update();
  }
}

void PaletteWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  const int under = PaletteHitTest(buttons_, pos.x(), pos.y());
  const int was = pressed_;
  pressed_ = -1;
  hover_ = under;
  dragging_ = false;
  if (under >= 0 && under == was) Command(under, e->globalPosition().toPoint());
  update();
}

void PaletteWidget::leaveEvent(QEvent*) {
  hover_ = -1;
  update();
}

void PaletteWidget::keyPressEvent(QKeyEvent* e) {
  // Keys belong to the overlay.
  overlay_->HandleKey(e);
}

void PaletteWidget::Command(int index, QPoint globalPos) {
  OverlayState& s = TheOverlayState();
  switch (PaletteCommand(s, mode_, index)) {
    case PaletteAction::WidthMenu: {
      QMenu menu(this);
      for (int w = 1; w <= 8; ++w) {
        QAction* a = menu.addAction(QString::number(w));
        a->setCheckable(true);
        a->setChecked(s.penWidth == w);
        a->setData(kPenWidthCommand + w);
      }
      if (QAction* chosen = menu.exec(globalPos)) PenWidthCommand(s, chosen->data().toInt());
      break;
    }
    case PaletteAction::Close:
      // As a pressed Esc, once this click is over.
      QMetaObject::invokeMethod(
          overlay_, [o = overlay_] { o->KeyDown(kVkEscape, false); }, Qt::QueuedConnection);
      return;
    case PaletteAction::Hide:
      hide();
      break;
    case PaletteAction::None:
      break;
  }
  overlay_->SetOverlayCursor();
  overlay_->RefreshPalette();
}

}  // namespace overlay
