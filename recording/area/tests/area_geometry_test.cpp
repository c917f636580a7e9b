#include "recording/area/area_geometry.h"

#include <gtest/gtest.h>

namespace area {
namespace {

const Rect kFullHd{0, 0, 1920, 1080};
const Rect kLaptop{0, 0, 1366, 768};

TEST(RegionFrameLoad, StoredRegionOrDefault) {
  struct Case {
    const char* name;
    int32_t l, t, w, h;
    Rect mon;
    Box want;
  } cases[] = {
      {"nothing stored: 640x360 centred", 0, 0, 0, 0, kFullHd, {637, 357, 646, 366}},
      {"stored region kept", 100, 50, 800, 600, kFullHd, {97, 47, 806, 606}},
      {"stored region on a second monitor", 2020, 150, 800, 600, {1920, 100, 3840, 1180}, {97, 47, 806, 606}},
      {"too wide for the monitor", 0, 0, 1600, 600, kLaptop, {360, 201, 646, 366}},
      {"width not a number stored as huge", 0, 0, 2147483647, 600, kFullHd, {637, 357, 646, 366}},
      {"left far off: centred", -5000, 50, 800, 600, kFullHd, {557, 47, 806, 606}},
      {"past the right edge: pulled back", 1800, 50, 800, 600, kFullHd, {1117, 47, 806, 606}},
  };
  for (const auto& c : cases) EXPECT_EQ(InitialFrame(c.l, c.t, c.w, c.h, c.mon), c.want) << c.name;
}

TEST(RegionFrameFit, WindowRectanglesAlignAwayFromTheEdge) {
  struct Case {
    Rect window;
    int32_t monW, monH;
    std::optional<Box> want;
  } cases[] = {
      // Left at 0: the width loses 3 pixels on the right.
      {{0, 0, 1023, 700}, 1366, 768, Box{-3, -3, 1026, 706}},
      {{100, 80, 1100, 780}, 1920, 1080, Box{97, 77, 1006, 706}},
      {{101, 80, 1102, 780}, 1920, 1080, Box{98, 77, 1006, 706}},     // r=1: right -1
      {{366, 0, 1366, 701}, 1366, 768, Box{363, -3, 1006, 706}},      // r=1 at the right edge: left +1
      {{100, 0, 1102, 700}, 1920, 1080, Box{98, -3, 1006, 706}},      // r=2: one from each side
      {{364, 0, 1366, 700}, 1366, 768, Box{363, -3, 1006, 706}},      // r=2 at the right edge: left +2
      {{100, 0, 1103, 700}, 1920, 1080, Box{98, -3, 1006, 706}},      // r=3: left +1, right -2
      {{-50, -20, 300, 300}, 1920, 1080, Box{-3, -3, 306, 306}},      // clamped to the monitor first
      {{0, 0, 200, 100}, 1920, 1080, std::nullopt},
      {{0, 0, 2000, 1000}, 2560, 1440, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = FitFrameToWindow(c.window, c.monW, c.monH);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.window.left << "," << c.window.right;
    if (got) {
      EXPECT_EQ(*got, *c.want) << c.window.left << "," << c.window.right;
      EXPECT_EQ((got->width - 6) % 4, 0);
    }
  }
  // The capture region's inclusive right edge for the 1366 case.
  const Box f = *FitFrameToWindow({0, 0, 1023, 700}, 1366, 768);
  EXPECT_EQ(f.left + f.width - 4, 1019);
}

TEST(RegionFrameSize, ClampedAndRoundedDown) {
  const Box start{100, 100, 646, 366};
  struct Case {
    int32_t w, h, monW, monH;
    int32_t wantW, wantH;
  } cases[] = {
      {1000, 1000, 1920, 1080, 1000, 1000}, {1003, 1001, 1920, 1080, 1000, 1000}, {100, 100, 1920, 1080, 240, 180},
      {0, 0, 1920, 1080, 240, 180},         {5000, 5000, 2560, 1440, 1920, 1080}, {1366, 768, 1366, 768, 1364, 768},
      {-7, 2147483647, 1920, 1080, 240, 1080},
  };
  for (const auto& c : cases) {
    const Box f = ResizeFrame(start, c.w, c.h, c.monW, c.monH);
    EXPECT_EQ(f.width - 6, c.wantW) << c.w;
    EXPECT_EQ(f.height - 6, c.wantH) << c.h;
    EXPECT_LE(f.Right(), c.monW + 3);
    EXPECT_LE(f.Bottom(), c.monH + 3);
  }
  // Growing past the bottom-right pulls the frame back onto the monitor.
  const Box f = ResizeFrame({1500, 900, 246, 186}, 800, 600, 1920, 1080);
  EXPECT_EQ(f, (Box{1117, 477, 806, 606}));
}

TEST(RegionFrameMove, ClampsOntoTheMonitor) {
  const Rect second{1920, -200, 3200, 824};
  const Box f{100, 100, 646, 366};
  // The values just read back change nothing, also off the origin.
  for (const Rect& mon : {kFullHd, second}) {
    const Moved m = MoveFrame(f, mon.left + f.left + 3, mon.top + f.top + 3, mon);
    EXPECT_EQ(m.frame, f);
    EXPECT_FALSE(m.clamped);
  }
  Moved m = MoveFrame(f, -10, 0, kFullHd);
  EXPECT_EQ(m.frame.left, -3);  // region at the monitor's left edge
  EXPECT_EQ(m.frame.top, -3);
  EXPECT_TRUE(m.clamped);
  m = MoveFrame(f, 1900, 1000, kFullHd);
  EXPECT_EQ(m.frame.Right(), 1923);
  EXPECT_EQ(m.frame.Bottom(), 1083);
  EXPECT_TRUE(m.clamped);
  m = MoveFrame(f, 2000, -100, second);
  EXPECT_EQ(m.frame, (Box{77, 97, 646, 366}));
  EXPECT_FALSE(m.clamped);
  m = MoveFrame(f, -2147483647 - 1, 2147483647, kFullHd);
  EXPECT_EQ(m.frame, (Box{-3, 717, 646, 366}));
}

TEST(RegionFrameDrag, HandleTable) {
  const Box s{400, 300, 646, 366};  // right 1046, bottom 666
  struct Case {
    const char* name;
    int handle;
    int32_t dx, dy;
    Box want;
  } cases[] = {
      {"right edge by 7 grows by 4", 5, 7, 0, {400, 300, 650, 366}},
      {"move button by 7 moves by 7", 8, 7, -7, {407, 293, 646, 366}},
      {"bottom edge by -9", 3, 0, -9, {400, 300, 646, 358}},
      {"top-left corner", 0, 8, 12, {408, 312, 638, 354}},
      {"bottom-left corner", 2, -4, 4, {396, 300, 650, 370}},
      {"top-right corner", 6, 4, -4, {400, 296, 650, 370}},
      {"left edge below 240 stops with the right edge in place", 1, 600, 0, {800, 300, 246, 366}},
      {"top edge below 180 stops with the bottom edge in place", 7, 0, 400, {400, 480, 646, 186}},
      {"right edge past the monitor stops at it", 5, 2000, 0, {400, 300, 1522, 366}},
      {"move button past the right edge", 8, 2000, 0, {1277, 300, 646, 366}},
      {"move button past the left edge", 8, -2000, 0, {-3, 300, 646, 366}},
      // The opposite edge stays where it was when an edge hits the monitor.
      {"left edge past the monitor edge", 1, -1000, 0, {0, 300, 1046, 366}},
      {"top-left corner past both edges", 0, -1000, -1000, {0, 0, 1046, 666}},
      {"right edge by 800", 5, 800, 0, {400, 300, 1446, 366}},
  };
  for (const auto& c : cases) {
    const Box got = DragFrame(c.handle, s, s, c.dx, c.dy, 1920, 1080);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ((got.width - 6) % 4, 0) << c.name;
    EXPECT_EQ((got.height - 6) % 4, 0) << c.name;
  }
  EXPECT_EQ(DragFrame(5, s, s, 3000, 0, 2560, 1440).width, 1926);
  EXPECT_EQ(DragFrame(12, s, s, 40, 40, 1920, 1080), s);
}

TEST(RegionFrameLayout, HandlesSitOnTheRing) {
  const Layout lay = ArrangeFrame({10, 20, 646, 366});
  EXPECT_EQ(lay.elements[0], (Rect{10, 20, 27, 37}));
  EXPECT_EQ(lay.elements[4], (Rect{639, 369, 656, 386}));
  EXPECT_EQ(lay.elements[3], (Rect{27, 377, 639, 386}));
  EXPECT_EQ(lay.elements[8], (Rect{13, 23, 33, 43}));  // move button inside the region
  EXPECT_EQ(lay.elements[9].right, 10 + 646 - 3);      // close button
  EXPECT_EQ(lay.inner, (Rect{13, 23, 653, 383}));
  // Corners and edges meet end to end all around.
  EXPECT_EQ(lay.elements[1].bottom, lay.elements[2].top);
  EXPECT_EQ(lay.elements[7].right, lay.elements[6].left);
  EXPECT_EQ(lay.elements[5].top, lay.elements[6].bottom);
}

TEST(HighlightRing, ColourBySize) {
  struct Case {
    Rect window;
    int32_t monW, monH;
    Box ring;
    bool outOfRange;
  } cases[] = {
      {{100, 80, 1100, 780}, 1920, 1080, {98, 78, 1004, 704}, false},
      {{100, 80, 300, 780}, 1920, 1080, {98, 78, 204, 704}, true},
      {{0, 0, 1920, 1080}, 1920, 1080, {-2, -2, 1924, 1084}, false},
      {{0, 0, 2560, 1440}, 2560, 1440, {-2, -2, 2564, 1444}, true},
      {{0, 0, 1922, 700}, 2560, 1440, {-2, -2, 1926, 704}, false},
      {{-100, -50, 500, 400}, 1920, 1080, {-2, -2, 504, 404}, false},  // follows the part on the monitor
  };
  for (const auto& c : cases) {
    const Highlight h = HighlightRing(c.window, c.monW, c.monH);
    EXPECT_EQ(h.ring, c.ring) << c.window.left << "," << c.window.right;
    EXPECT_EQ(h.outOfRange, c.outOfRange) << c.window.left << "," << c.window.right;
  }
}

TEST(WindowPicking, Pickable) {
  const uint32_t frameWins[] = {501, 502};
  PickInput base;
  base.captureMode = 2;
  base.x = 900;
  base.y = 700;
  base.monitor = kFullHd;
  base.dialog = {100, 100, 500, 400};
  base.window = 77;
  base.dialogWindow = 10;
  base.highlightWindow = 11;
  base.frameWindows = frameWins;
  base.frameWindowCount = 2;
  EXPECT_TRUE(IsWindowPickable(base));
  struct Case {
    const char* name;
    void (*change)(PickInput&);
  } cases[] = {
      {"region mode", [](PickInput& p) { p.captureMode = 1; }},
      {"other monitor", [](PickInput& p) { p.x = 1920; }},
      {"above the monitor", [](PickInput& p) { p.y = -1; }},
      {"over the dialog", [](PickInput& p) { p.x = 100, p.y = 399; }},
      {"the dialog's window", [](PickInput& p) { p.window = 10; }},
      {"the highlight", [](PickInput& p) { p.window = 11; }},
      {"a handle of the region frame", [](PickInput& p) { p.window = 502; }},
      {"no window", [](PickInput& p) { p.window = 0; }},
  };
  for (const auto& c : cases) {
    PickInput p = base;
    c.change(p);
    EXPECT_FALSE(IsWindowPickable(p)) << c.name;
  }
  PickInput below = base;
  below.x = 500;  // just right of the dialog
  below.y = 200;
  EXPECT_TRUE(IsWindowPickable(below));
}

TEST(AreaText, ParseAlignAndSteps) {
  EXPECT_EQ(ParseBoxValue("643"), 643);
  EXPECT_EQ(ParseBoxValue(" 12 "), 12);
  EXPECT_EQ(ParseBoxValue("-10"), -10);
  for (const char* bad : {"", "  ", "abc", "12x", "2147483648", "1.5"}) EXPECT_EQ(ParseBoxValue(bad), std::nullopt) << bad;
  EXPECT_EQ(AlignSize(643), 640);
  EXPECT_EQ(AlignSize(640), 640);
  EXPECT_EQ(AlignSize(-7), -4);  // toward zero
  EXPECT_EQ(ArrowStep(true, 0), 4);
  EXPECT_EQ(ArrowStep(true, 1), 12);
  EXPECT_EQ(ArrowStep(true, 3), 4);  // Shift with Ctrl
  EXPECT_EQ(ArrowStep(false, 0), 1);
  EXPECT_EQ(ArrowStep(false, 1), 10);
}

TEST(ResolutionDialog, PicturesByLanguage) {
  EXPECT_EQ(SamplePictureKeys("cht")[0], "HI_TW");
  EXPECT_EQ(SamplePictureKeys("chs")[1], "LO_CN");
  EXPECT_EQ(SamplePictureKeys("en")[0], "HI_EN");
  EXPECT_EQ(SamplePictureKeys("")[1], "LO_EN");
  EXPECT_EQ(SamplePictureKeys("fr")[0], "HI_EN");
}

TEST(Rounding, HalvesToEven) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

}  // namespace
}  // namespace area
