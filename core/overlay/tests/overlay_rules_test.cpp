#include <gtest/gtest.h>

#include <cmath>

#include "core/overlay/overlay_state.h"

namespace {

using namespace overlay;

TEST(OverlayKeys, TheKeyTable) {
  struct Case {
    int startTool;
    int vk;
    bool ctrlOrShift;
    int tool;
    uint32_t colour;
    int penWidth;
    int eraserSize;
    KeyAction action;
  } cases[] = {
      {ToolPen, kVkA, false, ToolArrow, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkNumpad1, false, ToolArrow, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkF7, false, ToolArrow, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkB, false, ToolPen, kBlue, 3, 3, KeyAction::Changed},
      {ToolPen, kVkNumpad2, false, ToolPen, kBlue, 3, 3, KeyAction::Changed},
      {ToolPen, kVkC, false, ToolEllipse, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkNumpad3, false, ToolEllipse, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkF4, false, ToolEllipse, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkE, false, ToolEraser, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkNumpad5, false, ToolEraser, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkF2, false, ToolEraser, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkG, false, ToolPen, kGreen, 3, 3, KeyAction::Changed},
      {ToolPen, kVkNumpad7, false, ToolPen, kGreen, 3, 3, KeyAction::Changed},
      {ToolPen, kVkL, false, ToolLine, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkSeparator, false, ToolLine, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkF6, false, ToolLine, kBlack, 3, 3, KeyAction::Changed},
      {ToolLine, kVkP, false, ToolPen, kBlack, 3, 3, KeyAction::Changed},
      {ToolLine, kVkF1, false, ToolPen, kBlack, 3, 3, KeyAction::Changed},
      {ToolLine, kVkF3, false, ToolPen, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkR, false, ToolPen, kRed, 3, 3, KeyAction::Changed},
      {ToolPen, kVkS, false, ToolRectangle, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkF5, false, ToolRectangle, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, '5', false, ToolPen, kBlack, 5, 3, KeyAction::Changed},
      {ToolArrow, '1', false, ToolArrow, kBlack, 1, 3, KeyAction::Changed},
      {ToolPen, '8', false, ToolPen, kBlack, 8, 3, KeyAction::Changed},
      {ToolEraser, '1', false, ToolEraser, kBlack, 3, 2, KeyAction::Changed},
      {ToolEraser, '4', false, ToolEraser, kBlack, 3, 8, KeyAction::Changed},
      {ToolEraser, '5', false, ToolEraser, kBlack, 3, 3, KeyAction::Changed},  // 5..8 change nothing
      {ToolEraser, '8', false, ToolEraser, kBlack, 3, 3, KeyAction::Changed},
      {ToolPen, kVkR, true, ToolPen, kBlack, 3, 3, KeyAction::None},  // Ctrl or Shift held: ignored
      {ToolPen, kVkEscape, true, ToolPen, kBlack, 3, 3, KeyAction::None},
      {ToolPen, kVkEscape, false, ToolPen, kBlack, 3, 3, KeyAction::Close},
      {ToolPen, 'Q', false, ToolPen, kBlack, 3, 3, KeyAction::None},
  };
  for (const Case& c : cases) {
    OverlayState s;
    s.tool = c.startTool;
    s.colour = kGreen;
    ApplyOverlayKey(s, kVkSpace, false);  // Space: black
    ASSERT_EQ(s.colour, kBlack);
    KeyAction a = ApplyOverlayKey(s, c.vk, c.ctrlOrShift);
    SCOPED_TRACE(testing::Message() << "key " << c.vk << " from tool " << c.startTool);
    EXPECT_EQ(a, c.action);
    EXPECT_EQ(s.tool, c.tool);
    EXPECT_EQ(s.colour, c.colour);
    EXPECT_EQ(s.penWidth, c.penWidth);
    EXPECT_EQ(s.eraserSize, c.eraserSize);
  }
}

TEST(OverlayCursors, EraserBySizeOthersByColour) {
  OverlayState s;
  s.tool = ToolEraser;
  EXPECT_EQ(OverlayCursorId(s), 104) << "the first eraser use without a chosen size";
  EXPECT_EQ(EraserSide(s), 12);
  s.eraserSize = 8;
  EXPECT_EQ(OverlayCursorId(s), 109);
  s.tool = ToolArrow;
  const std::pair<uint32_t, int> byColour[] = {{kRed, 113}, {kGreen, 112}, {kBlue, 111}, {kBlack, 110}, {0x123456, 110}};
  for (auto [colour, id] : byColour) {
    s.colour = colour;
    EXPECT_EQ(OverlayCursorId(s), id) << std::hex << colour;
  }
}

TEST(OverlayPalette, LayoutOfBothModes) {
  OverlayState s;
  PaletteButtons c = LayoutPalette(PaletteCanvas, s);
  const int canvasX[] = {13, 38, 63, 88, 13, 38, 63, 88, 117, 146, 171, 196, 221, 246, 275, 304, 333};
  for (size_t i = 0; i < kPaletteButtons; ++i) {
    EXPECT_EQ(c[i].x, canvasX[i]) << i;
    EXPECT_EQ(c[i].y, 1);
    EXPECT_EQ(c[i].height, 24);
    EXPECT_EQ(c[i].width, i == BtnHide ? 14 : 25);
  }
  EXPECT_LE(c[BtnHide].x + c[BtnHide].width, PaletteSizeOf(PaletteCanvas).width);
  EXPECT_EQ(PaletteSizeOf(PaletteCanvas).width, 349);

  PaletteButtons w = LayoutPalette(PaletteWhiteboard, s);
  EXPECT_EQ(w[0].x, 0);
  EXPECT_EQ(w[0].y, 0);
  EXPECT_EQ(w[BtnEraser].x + w[BtnEraser].width, PaletteSizeOf(PaletteWhiteboard).width);
  EXPECT_FALSE(w[BtnClose].visible);
  EXPECT_FALSE(w[BtnHide].visible);
  EXPECT_TRUE(c[BtnClose].visible && c[BtnHide].visible);

  // Pen: colours shown, black selected; eraser: sizes in their places, width button disabled.
  EXPECT_TRUE(c[BtnBlack].visible && c[BtnBlack].selected && !c[BtnRed].selected);
  EXPECT_FALSE(c[BtnEraser4].visible);
  EXPECT_TRUE(c[BtnPen].selected && c[BtnPenWidth].enabled);
  s.tool = ToolEraser;
  c = LayoutPalette(PaletteCanvas, s);
  EXPECT_FALSE(c[BtnRed].visible);
  EXPECT_TRUE(c[BtnEraser4].visible && c[BtnEraser4].selected) << "size 3 counts as 4";
  EXPECT_FALSE(c[BtnPenWidth].enabled);
  EXPECT_EQ(PaletteHitTest(c, c[BtnPenWidth].x + 3, 5), -1) << "a disabled button is not hit";
  EXPECT_EQ(PaletteHitTest(c, 13 + 2, 5), BtnEraser2);
  EXPECT_EQ(PaletteHitTest(c, 5, 5), -1) << "the grip";
  EXPECT_EQ(PaletteHitTest(c, 336, 20), BtnHide);
}

TEST(OverlayPalette, CommandsSetStateAndReportTheRest) {
  OverlayState s;
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnGreen), PaletteAction::None);
  EXPECT_EQ(s.colour, kGreen);
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnEraser6), PaletteAction::None);
  EXPECT_EQ(s.eraserSize, 6);
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnArrow), PaletteAction::None);
  EXPECT_EQ(s.tool, ToolArrow);
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnPenWidth), PaletteAction::WidthMenu);
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnClose), PaletteAction::Close);
  EXPECT_EQ(PaletteCommand(s, PaletteCanvas, BtnHide), PaletteAction::Hide);
  EXPECT_EQ(PaletteCommand(s, PaletteWhiteboard, BtnClose), PaletteAction::None);
  EXPECT_TRUE(PenWidthCommand(s, 40005));
  EXPECT_EQ(s.penWidth, 5);
  EXPECT_FALSE(PenWidthCommand(s, 40009));
  EXPECT_FALSE(PenWidthCommand(s, 40000));
  EXPECT_EQ(s.penWidth, 5);
}

TEST(OverlayShapes, ArrowHeadSizeAndThePreviewBoxHoldsIt) {
  EXPECT_EQ(ArrowSize(1), 6);
  EXPECT_EQ(ArrowSize(2), 5);
  EXPECT_EQ(ArrowSize(3), 4);
  EXPECT_EQ(ArrowSize(8), 4);
  for (int width : {1, 2, 3, 8}) {
    for (auto [dx, dy] : {std::pair{100, 0}, {0, -100}, {70, 70}, {-30, 90}, {3, 1}}) {
      PointF from{200, 200}, to{200.0 + dx, 200.0 + dy};
      auto head = ArrowHead(from, to, width);
      const double h = ArrowSize(width) * width;
      // As wide as high: the two ends lie h apart, h back from the tip.
      EXPECT_NEAR(std::hypot(head[0].x - head[1].x, head[0].y - head[1].y), h, 1e-6);
      Box b = PreviewBox(200, 200, static_cast<int>(to.x), static_cast<int>(to.y), ToolArrow, width);
      for (const PointF& p : head) {
        // The head's stroke reaches half a pen width beyond its ends.
        EXPECT_LE(b.left, p.x - width / 2.0) << width << " " << dx << "," << dy;
        EXPECT_GE(b.right, p.x + width / 2.0);
        EXPECT_LE(b.top, p.y - width / 2.0);
        EXPECT_GE(b.bottom, p.y + width / 2.0);
      }
    }
  }
}

}  // namespace
