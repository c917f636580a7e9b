#pragma once
// The drawing state the canvas and the whiteboard share, and the rules that
// need no window: the key table, the cursor for a state, the palette's
// layout, hit test and commands, the arrowhead and the preview's box.
#include <array>
#include <cstdint>

namespace overlay {

enum Tool : int32_t {
  ToolPen = 200,
  ToolEraser = 201,
  ToolEllipse = 202,
  ToolRectangle = 203,
  ToolLine = 204,
  ToolArrow = 205,
};

// Colours as 0x00BBGGRR.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kBlack = 0;

struct OverlayState {
  int32_t tool = ToolPen;  // back to the pen at every open
  uint32_t colour = kBlack;
  int32_t penWidth = 3;
  int32_t eraserSize = 3;  // the eraser square is 4 x eraserSize pixels
};

// The one state of the library: tool, colour and sizes carry over between overlays.
OverlayState& TheOverlayState();

// Arrowhead width and height in pen widths.
int ArrowSize(int penWidth);
inline int EraserSide(const OverlayState& s) { return 4 * s.eraserSize; }

// Virtual-key codes the overlays answer.
enum : int {
  kVkEscape = 27, kVkSpace = 32, kVk1 = 49, kVk8 = 56, kVkA = 65, kVkB = 66, kVkC = 67, kVkE = 69, kVkG = 71,
  kVkL = 76, kVkP = 80, kVkR = 82, kVkS = 83, kVkNumpad1 = 97, kVkNumpad2 = 98, kVkNumpad3 = 99,
  kVkNumpad5 = 101, kVkNumpad7 = 103, kVkSeparator = 108, kVkF1 = 112, kVkF2 = 113, kVkF3 = 114,
  kVkF4 = 115, kVkF5 = 116, kVkF6 = 117, kVkF7 = 118,
};

enum class KeyAction { None, Changed, Close };
// A key pressed on an overlay; keys with Ctrl or Shift held do nothing.
KeyAction ApplyOverlayKey(OverlayState& s, int vk, bool ctrlOrShift);

// Cursor ids: 101 + eraserSize for the eraser, else 110 black (and any
// other colour), 111 blue, 112 green, 113 red.
int OverlayCursorId(const OverlayState& s);

// ---- the tool palette ("canvas_tool") ----
enum PaletteMode { PaletteCanvas = 0, PaletteWhiteboard = 1 };
constexpr int kPaletteButtons = 17;
enum PaletteIndex {
  BtnRed = 0, BtnGreen, BtnBlue, BtnBlack, BtnEraser2, BtnEraser4, BtnEraser6, BtnEraser8, BtnPenWidth,
  BtnLine, BtnArrow, BtnRectangle, BtnEllipse, BtnPen, BtnEraser, BtnClose, BtnHide,
};
constexpr int kPenWidthCommand = 40000;  // the width menu's commands are 40001..40008

struct PaletteButton {
  int x = 0, y = 0, width = 0, height = 0;
  bool selected = false, visible = false, enabled = true;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
using PaletteButtons = std::array<PaletteButton, kPaletteButtons>;

struct PaletteSize {
  int width, height;
};
PaletteSize PaletteSizeOf(PaletteMode mode);
// Places, and from the state the selected, visible and enabled flags.
PaletteButtons LayoutPalette(PaletteMode mode, const OverlayState& s);
// The first visible and enabled button at the point, else -1.
int PaletteHitTest(const PaletteButtons& b, int x, int y);

enum class PaletteAction { None, WidthMenu, Close, Hide };
// Applies a button's colour, size or tool; says what else the palette must do.
PaletteAction PaletteCommand(OverlayState& s, PaletteMode mode, int index);
// A command of the width menu (40001..40008); false for any other.
bool PenWidthCommand(OverlayState& s, int command);

// ---- shapes ----
struct PointF {
  double x, y;
};
// The two ends of the open arrowhead at `to` of a line from `from`.
std::array<PointF, 2> ArrowHead(PointF from, PointF to, int penWidth);
struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};
// The box that holds a preview shape from start to prev, drawn with the
// tool and width: the segment's box widened by the pen and, for an arrow,
// by its head.
Box PreviewBox(int startX, int startY, int prevX, int prevY, int tool, int penWidth);

}  // namespace overlay
