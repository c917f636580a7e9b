#include "core/overlay/overlay_state.h"

#include <algorithm>
#include <cmath>

namespace overlay {

OverlayState& TheOverlayState() {
  static OverlayState s;
  return s;
}

int ArrowSize(int penWidth) { return penWidth == 1 ? 6 : penWidth == 2 ? 5 : 4; }

KeyAction ApplyOverlayKey(OverlayState& s, int vk, bool ctrlOrShift) {
  if (ctrlOrShift) return KeyAction::None;
  auto tool = [&s](int t) {
    s.tool = t;
    return KeyAction::Changed;
  };
  auto colour = [&s](uint32_t c) {
    s.colour = c;
    return KeyAction::Changed;
  };
  if (vk >= kVk1 && vk <= kVk8) {
    int digit = vk - kVk1 + 1;
    if (s.tool != ToolEraser) {
      s.penWidth = digit;
    } else if (digit <= 4) {
      s.eraserSize = 2 * digit;
    }
    return KeyAction::Changed;
  }
  switch (vk) {
    case kVkEscape: return KeyAction::Close;
    case kVkSpace: return colour(kBlack);
    case kVkA: case kVkNumpad1: case kVkF7: return tool(ToolArrow);
    case kVkB: case kVkNumpad2: return colour(kBlue);
    case kVkC: case kVkNumpad3: case kVkF4: return tool(ToolEllipse);
    case kVkE: case kVkNumpad5: case kVkF2: return tool(ToolEraser);
    case kVkG: case kVkNumpad7: return colour(kGreen);
    case kVkL: case kVkSeparator: case kVkF6: return tool(ToolLine);
    case kVkP: case kVkF1: case kVkF3: return tool(ToolPen);
    case kVkR: return colour(kRed);
    case kVkS: case kVkF5: return tool(ToolRectangle);
    default: return KeyAction::None;
  }
}

int OverlayCursorId(const OverlayState& s) {
  if (s.tool == ToolEraser) return 101 + s.eraserSize;
  switch (s.colour) {
    case kRed: return 113;
    case kGreen: return 112;
    case kBlue: return 111;
    default: return 110;
  }
}

namespace {

constexpr int kButtonWidth = 25, kButtonHeight = 24, kHideWidth = 14, kGroupGap = 4;
constexpr int kGroupStarts[] = {BtnPenWidth, BtnLine, BtnEraser, BtnClose, BtnHide};

bool Selected(const OverlayState& s, int i) {
  switch (i) {
    case BtnRed: return s.colour == kRed;
    case BtnGreen: return s.colour == kGreen;
    case BtnBlue: return s.colour == kBlue;
    case BtnBlack: return s.colour == kBlack;
    case BtnEraser2: return s.eraserSize <= 2;
    case BtnEraser4: return s.eraserSize > 2 && s.eraserSize <= 4;
    case BtnEraser6: return s.eraserSize > 4 && s.eraserSize <= 6;
    case BtnEraser8: return s.eraserSize > 6;
    case BtnLine: return s.tool == ToolLine;
    case BtnArrow: return s.tool == ToolArrow;
    case BtnRectangle: return s.tool == ToolRectangle;
    case BtnEllipse: return s.tool == ToolEllipse;
    case BtnPen: return s.tool == ToolPen;
    case BtnEraser: return s.tool == ToolEraser;
    default: return false;
  }
}

}  // namespace

PaletteSize PaletteSizeOf(PaletteMode mode) { return mode == PaletteCanvas ? PaletteSize{349, 26} : PaletteSize{287, 24}; }

PaletteButtons LayoutPalette(PaletteMode mode, const OverlayState& s) {
  PaletteButtons b;
  const int baseX = mode == PaletteCanvas ? 13 : 0, y = mode == PaletteCanvas ? 1 : 0;
  const bool eraser = s.tool == ToolEraser;
  for (int i = 0; i < kPaletteButtons; ++i) {
    int gaps = 0;
    for (int start : kGroupStarts) gaps += i >= start;
    PaletteButton& p = b[static_cast<size_t>(i)];
    // The eraser sizes take the colours' places.
    p.x = baseX + kButtonWidth * i - (i >= BtnEraser2 ? 4 * kButtonWidth : 0) + kGroupGap * gaps;
    p.y = y;
    p.width = i == BtnHide ? kHideWidth : kButtonWidth;
    p.height = kButtonHeight;
    p.selected = Selected(s, i);
    if (i <= BtnBlack) p.visible = !eraser;
    else if (i <= BtnEraser8) p.visible = eraser;
    else if (i >= BtnClose) p.visible = mode == PaletteCanvas;
    else p.visible = true;
    p.enabled = !(i == BtnPenWidth && eraser);
  }
  return b;
}

int PaletteHitTest(const PaletteButtons& b, int x, int y) {
  for (int i = 0; i < kPaletteButtons; ++i) {
    const PaletteButton& p = b[static_cast<size_t>(i)];
    if (p.visible && p.enabled && p.Contains(x, y)) return i;
  }
  return -1;
}

PaletteAction PaletteCommand(OverlayState& s, PaletteMode mode, int index) {
  switch (index) {
    case BtnRed: s.colour = kRed; break;
    case BtnGreen: s.colour = kGreen; break;
    case BtnBlue: s.colour = kBlue; break;
    case BtnBlack: s.colour = kBlack; break;
    case BtnEraser2: s.eraserSize = 2; break;
    case BtnEraser4: s.eraserSize = 4; break;
    case BtnEraser6: s.eraserSize = 6; break;
    case BtnEraser8: s.eraserSize = 8; break;
    case BtnPenWidth: return PaletteAction::WidthMenu;
    case BtnLine: s.tool = ToolLine; break;
    case BtnArrow: s.tool = ToolArrow; break;
    case BtnRectangle: s.tool = ToolRectangle; break;
    case BtnEllipse: s.tool = ToolEllipse; break;
    case BtnPen: s.tool = ToolPen; break;
    case BtnEraser: s.tool = ToolEraser; break;
    case BtnClose: return mode == PaletteCanvas ? PaletteAction::Close : PaletteAction::None;
    case BtnHide: return mode == PaletteCanvas ? PaletteAction::Hide : PaletteAction::None;
    default: break;
  }
  return PaletteAction::None;
}

bool PenWidthCommand(OverlayState& s, int command) {
  if (command < kPenWidthCommand + 1 || command > kPenWidthCommand + 8) return false;
  s.penWidth = command - kPenWidthCommand;
  return true;
}

std::array<PointF, 2> ArrowHead(PointF from, PointF to, int penWidth) {
  double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
  if (len < 1e-9) {
    dx = 1;
    dy = 0;
    len = 1;
  }
  const double ux = dx / len, uy = dy / len;
  const double h = ArrowSize(penWidth) * penWidth, w = h;  // the cap is as wide as it is high
  const PointF base{to.x - ux * h, to.y - uy * h};
  return {PointF{base.x - uy * w / 2, base.y + ux * w / 2}, PointF{base.x + uy * w / 2, base.y - ux * w / 2}};
}

Box PreviewBox(int startX, int startY, int prevX, int prevY, int tool, int penWidth) {
  int pad = penWidth;
  if (tool == ToolArrow) pad += ArrowSize(penWidth) * penWidth;  // the head reaches past the segment
  pad += 1;  // antialiased edges
  return Box{std::min(startX, prevX) - pad, std::min(startY, prevY) - pad, std::max(startX, prevX) + pad + 1,
             std::max(startY, prevY) + pad + 1};
}

}  // namespace overlay
