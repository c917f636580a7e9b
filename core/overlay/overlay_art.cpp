#include "core/overlay/overlay_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "core/overlay/overlay_state.h"

namespace overlay {
namespace {

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void DrawIcon(QPainter& p, int index, bool disabled) {
  const QColor ink = disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x30, 0x30, 0x30);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto swatch = [&](uint32_t c) {
    p.setPen(QPen(ink, 1));
    p.setBrush(disabled ? QColor(0xC8, 0xC8, 0xC8) : FromColorRef(c));
    p.drawRoundedRect(QRectF(3.5, 3.5, 11, 11), 2, 2);
  };
  switch (index) {
    case BtnRed: swatch(kRed); break;
    case BtnGreen: swatch(kGreen); break;
    case BtnBlue: swatch(kBlue); break;
    case BtnBlack: swatch(kBlack); break;
    case BtnEraser2: case BtnEraser4: case BtnEraser6: case BtnEraser8: {
      const double side = 2.0 + 2.0 * (index - BtnEraser2 + 1) * 1.25;
      p.setPen(QPen(ink, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(9 - side / 2, 9 - side / 2, side, side));
      break;
    }
    case BtnPenWidth:
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(ink, 1 + i, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(3, 4.5 + i * 4.5), QPointF(15, 4.5 + i * 4.5));
      }
      break;
    case BtnLine: p.drawLine(QPointF(3.5, 14.5), QPointF(14.5, 3.5)); break;
    case BtnArrow:
      p.drawLine(QPointF(3.5, 14.5), QPointF(14.5, 3.5));
      p.drawLine(QPointF(14.5, 3.5), QPointF(8.5, 4.5));
      p.drawLine(QPointF(14.5, 3.5), QPointF(13.5, 9.5));
      break;
    case BtnRectangle: p.drawRect(QRectF(3.5, 5.5, 11, 8)); break;
    case BtnEllipse: p.drawEllipse(QRectF(2.5, 4.5, 13, 9)); break;
    case BtnPen: {
      QPainterPath body;
      body.moveTo(4, 14);
      body.lineTo(5, 11);
      body.lineTo(12, 4);
      body.lineTo(14, 6);
      body.lineTo(7, 13);
      body.closeSubpath();
      p.drawPath(body);
      break;
    }
    case BtnEraser: {
      QPainterPath body;
      body.moveTo(3, 12);
      body.lineTo(10, 5);
      body.lineTo(15, 10);
      body.lineTo(10, 15);
      body.lineTo(6, 15);
      body.closeSubpath();
      p.setBrush(disabled ? QColor(0xE0, 0xE0, 0xE0) : QColor(0xF0, 0xB0, 0xC0));
      p.drawPath(body);
      break;
    }
    case BtnClose:
      p.drawLine(QPointF(5, 5), QPointF(13, 13));
      p.drawLine(QPointF(13, 5), QPointF(5, 13));
      break;
    case BtnHide:  // 7 pixels wide: a chevron pointing up
      p.drawLine(QPointF(0.5, 11), QPointF(3.5, 7));
      p.drawLine(QPointF(3.5, 7), QPointF(6.5, 11));
      break;
    default: break;
  }
}

QImage MakeIcons() {
  QImage img(kPaletteButtons * kIconCell, 4 * kIconCell, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  for (int row = 0; row < 4; ++row) {
    const bool selected = row == 1 || row == 3, disabled = row >= 2;
    for (int i = 0; i < kPaletteButtons; ++i) {
      p.save();
      p.translate(i * kIconCell, row * kIconCell);
      if (selected) {
        p.setPen(QPen(QColor(0x30, 0x70, 0xD0), 1));
        p.setBrush(QColor(0xC8, 0xDC, 0xF8));
        p.drawRect(QRectF(0.5, 0.5, kIconCell - 1, kIconCell - 1));
      }
      DrawIcon(p, i, disabled);
      p.restore();
    }
  }
  return img;
}

QImage MakeFrames() {
  QImage img(75, 24, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // Hovered: a light raised frame; pressed: a sunken one.
  p.setPen(QColor(0xA0, 0xB8, 0xD8));
  p.setBrush(QColor(0xE4, 0xEE, 0xFA));
  p.drawRect(25, 0, 24, 23);
  p.setPen(QColor(0x70, 0x88, 0xB0));
  p.setBrush(QColor(0xC4, 0xD4, 0xEC));
  p.drawRect(50, 0, 24, 23);
  return img;
}

}  // namespace

const QImage& PaletteIcons() {
  static const QImage img = MakeIcons();
  return img;
}

const QImage& ButtonFrames() {
  static const QImage img = MakeFrames();
  return img;
}

QCursor OverlayCursor(int id) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (id >= 102 && id <= 109) {
    // The eraser: the square it clears, 4 x eraserSize on a side.
    const int side = 4 * (id - 101);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawRect(16 - side / 2, 16 - side / 2, side - 1, side - 1);
    p.end();
    return QCursor(pm, 16, 16);
  }
  uint32_t c = id == 113 ? kRed : id == 112 ? kGreen : id == 111 ? kBlue : kBlack;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(16, 4, 16, 28);
  p.drawLine(4, 16, 28, 16);
  p.setPen(QPen(FromColorRef(c), 1));
  p.drawLine(16, 5, 16, 27);
  p.drawLine(5, 16, 27, 16);
  p.end();
  return QCursor(pm, 16, 16);
}

}  // namespace overlay
