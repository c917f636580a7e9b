// The pure rules of the screen thread, as tables.
#include <gtest/gtest.h>

#include <vector>

#include "core/screen/block_coder.h"
#include "core/screen/frame_diff.h"
#include "core/screen/key_frame_rules.h"
#include "core/screen/screen_thread.h"

namespace screen {
namespace {

struct DiffCase {
  const char* name;
  int bpp;
  std::vector<std::pair<int, int>> changed;  // (column, row) pixels changed
  bool expectChange;
  BlockRect expect;                          // after WidenRightEdge
};

TEST(FrameDiff, ChangedRectangles) {
  const int32_t w = 40, h = 30;
  const DiffCase cases[] = {
      {"nothing", 32, {}, false, {}},
      {"one pixel 32", 32, {{7, 5}}, true, {7, 5, 7, 5}},
      {"one pixel 24", 24, {{7, 5}}, true, {7, 5, 8, 5}},
      {"one pixel 16", 16, {{7, 5}}, true, {7, 5, 8, 5}},
      {"odd column 16", 16, {{8, 5}}, true, {8, 5, 9, 5}},
      {"last column 24", 24, {{39, 0}}, true, {39, 0, 39, 0}},
      {"first pixel", 32, {{0, 0}}, true, {0, 0, 0, 0}},
      {"last pixel", 32, {{39, 29}}, true, {39, 29, 39, 29}},
      {"far apart", 32, {{2, 27}, {35, 3}}, true, {2, 3, 35, 27}},
      {"wider middle row", 32, {{10, 4}, {3, 10}, {30, 12}, {12, 20}}, true, {3, 4, 30, 20}},
  };
  for (const DiffCase& c : cases) {
    const int bytes = c.bpp / 8;
    std::vector<uint8_t> ref(static_cast<size_t>(w) * h * bytes, 0x55);
    std::vector<uint8_t> cur = ref;
    for (auto [col, row] : c.changed) cur[(static_cast<size_t>(row) * w + col) * bytes] ^= 0x80;
    BlockRect r;
    ASSERT_EQ(FindChangedRect(ref.data(), cur.data(), w, h, bytes, r), c.expectChange) << c.name;
    if (!c.expectChange) continue;
    WidenRightEdge(r, w, c.bpp);
    EXPECT_EQ(r, c.expect) << c.name;
  }
}

TEST(FrameDiff, OnlyTheLastByteOfAPixelChanged) {
  // The column comes from the byte offset, so any byte of a pixel counts.
  const int32_t w = 9, h = 3;
  std::vector<uint8_t> ref(w * h * 3, 0), cur(ref);
  cur[(1 * w + 4) * 3 + 2] = 1;  // R of column 4, row 1
  BlockRect r;
  ASSERT_TRUE(FindChangedRect(ref.data(), cur.data(), w, h, 3, r));
  EXPECT_EQ(r, (BlockRect{4, 1, 4, 1}));
}

TEST(FrameDiff, PackBlockTakesTheRowsWithoutGaps) {
  const int32_t w = 5, h = 4;
  std::vector<uint8_t> pic(w * h * 2);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> out(2 * 2 * 2);
  PackBlock(pic.data(), w, 2, {1, 2, 2, 3}, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{22, 23, 24, 25, 32, 33, 34, 35}));
}

TEST(KeyFrameRules, DecisionBeforeTheComparison) {
  struct Case {
    KeyFrameState s;
    PreDiffDecision expect;
  } cases[] = {
      {{}, PreDiffDecision::Compare},
      {{true, false, true, 500, 0x600000, 0}, PreDiffDecision::KeyAsked},
      {{false, false, false, 100, 0, 0}, PreDiffDecision::Compare},
      {{false, false, false, 101, 0, 0}, PreDiffDecision::KeyJpegCount},
      {{false, false, false, 0, 0x300000, 0x200000}, PreDiffDecision::Compare},
      {{false, false, false, 0, 0x300000, 0x200001}, PreDiffDecision::KeyByteBudget},
      {{false, true, false, 0, 0, 0}, PreDiffDecision::KeyForced},
      {{false, true, true, 0, 0, 0}, PreDiffDecision::KeyForced},
      {{false, false, true, 0, 0, 0}, PreDiffDecision::SkipWhite},
      {{false, false, true, 101, 0, 0}, PreDiffDecision::KeyJpegCount},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(DecideBeforeDiff(cases[i].s), cases[i].expect) << "case " << i;
  }
}

TEST(KeyFrameRules, BlockSizeRules) {
  const int64_t pic = 1000 * 1000;
  struct Case {
    int64_t block;
    uint32_t bytes;
    bool key;
  } cases[] = {
      {pic, 0x180000, false},          // budget not reached: never
      {pic, 0x180001, true},           // the whole picture
      {pic / 10, 0x300001, true},      // above 3 MiB: any block
      {pic / 10, 0x300000, false},
      {pic * 91 / 100, 0x180001, true},  // more than 90 %
      {pic * 90 / 100, 0x180001, false},
      {pic * 71 / 100, 0x200001, true},  // more than 70 % above 2 MiB
      {pic * 71 / 100, 0x200000, false},
      {pic * 51 / 100, 0x280001, true},  // more than 50 % above 2.5 MiB
      {pic * 51 / 100, 0x280000, false},
      {pic * 50 / 100, 0x2FFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlockBecomesKeyFrame(c.block, pic, c.bytes), c.key) << c.block << " " << c.bytes;
  }
}

TEST(KeyFrameRules, KeyTimesFallOnThe64msGrid) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0}, {1, 64}, {63, 64}, {64, 64}, {65, 128}, {1000, 1024}, {60000, 60032}, {-5, 0}};
  for (auto [t, key] : cases) EXPECT_EQ(KeyFrameTime(t), key) << t;
}

TEST(KeyFrameRules, Rgb565ToBgr) {
  struct Case {
    uint16_t v;
    uint8_t b, g, r;
  } cases[] = {
      {0x0000, 0, 0, 0},     {0xFFFF, 0xF8, 0xFC, 0xF8}, {0xF800, 0, 0, 0xF8},
      {0x07E0, 0, 0xFC, 0},  {0x001F, 0xF8, 0, 0},       {0x8410, 0x80, 0x80, 0x80},
  };
  for (const Case& c : cases) {
    uint8_t bgr[3];
    Rgb565ToBgr(c.v, bgr);
    EXPECT_EQ(bgr[0], c.b) << std::hex << c.v;
    EXPECT_EQ(bgr[1], c.g) << std::hex << c.v;
    EXPECT_EQ(bgr[2], c.r) << std::hex << c.v;
  }
  const uint8_t row[] = {0x00, 0xF8, 0x1F, 0x00};  // red, blue
  uint8_t out[6];
  Rgb565RowToBgr(row, 2, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 0, 0xF8, 0xF8, 0, 0}));
}

TEST(KeyFrameRules, BufferBytesPerPixel) {
  EXPECT_EQ(BufferBytesPerPixel(32), 4);
  EXPECT_EQ(BufferBytesPerPixel(24), 3);
  EXPECT_EQ(BufferBytesPerPixel(16), 3);
  EXPECT_EQ(BufferBytesPerPixel(8), 3);
}

TEST(BlockCoding, ZlibOrJpeg) {
  struct Case {
    size_t raw, capacity, budget;
  } budgets[] = {
      {256000, 9000000, 9000000},   // small blocks: the whole capacity
      {256001, 9000000, 36571},     // large blocks: a seventh
      {7000000, 500000, 500000},    // never beyond the capacity
  };
  for (const Case& c : budgets) EXPECT_EQ(ZlibBudget(c.raw, c.capacity), c.budget) << c.raw;
  EXPECT_EQ(ChooseCoding(1000, true, true), BlockCoding::Zlib);
  EXPECT_EQ(ChooseCoding(1000000, false, true), BlockCoding::TryJpeg);
  EXPECT_EQ(ChooseCoding(1000000, false, false), BlockCoding::Zlib);
}

TEST(Throttle, HalvesAboveTheHighMarkAndReturnsBelowTheLow) {
  struct Case {
    bool halved;
    size_t bytes;
    bool expect;
  } cases[] = {
      {false, kThrottleHigh, false}, {false, kThrottleHigh + 1, true},
      {true, kThrottleLow, true},    {true, kThrottleLow - 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrottleHalved(c.halved, c.bytes), c.expect) << c.bytes;
  EXPECT_EQ(FrameIntervalFor(30, false), 33);
  EXPECT_EQ(FrameIntervalFor(30, true), 66);
  EXPECT_EQ(FrameIntervalFor(3, true), 1000);
}

TEST(DrawSquare, CentredOnTheCursorInsideTheArea) {
  struct Case {
    int32_t cx, cy, al, at, aw, ah;
    DrawSquare expect;
  } cases[] = {
      {500, 400, 0, 0, 1920, 1080, {372, 272, 256, 256}},
      {5, 5, 0, 0, 1920, 1080, {0, 0, 256, 256}},
      // Centre at most right - 128 = 1791 and bottom - 128 = 951.
      {1919, 1079, 0, 0, 1920, 1080, {1663, 823, 256, 256}},
      {1791, 951, 0, 0, 1920, 1080, {1663, 823, 256, 256}},
      {1790, 950, 0, 0, 1920, 1080, {1662, 822, 256, 256}},
      {150, 150, 100, 100, 200, 120, {100, 100, 200, 120}},  // area smaller than the square
      {300, 300, 100, 100, 256, 257, {100, 100, 256, 256}},  // no room to move: the area's corner
      {1000, 600, 800, 500, 400, 300, {872, 500, 256, 256}},
      {1300, 900, 800, 500, 400, 300, {943, 543, 256, 256}},
  };
  for (const Case& c : cases) {
    const DrawSquare s = DrawSquareAt(c.cx, c.cy, c.al, c.at, c.aw, c.ah);
    EXPECT_EQ(s.x, c.expect.x) << c.cx;
    EXPECT_EQ(s.y, c.expect.y) << c.cy;
    EXPECT_EQ(s.w, c.expect.w);
    EXPECT_EQ(s.h, c.expect.h);
  }
}

}  // namespace
}  // namespace screen
