// The waveform view's arithmetic: columns and times at a zoom, the ruler,
// the zoom limits, the scroll range, the position text, seeks inside a
// slide and the player's place in its frame.
#include <gtest/gtest.h>

#include "audioeditor/wave_view_scale.h"

namespace wv = audioeditor::waveview;

namespace {

TEST(ViewScaleTest, TimesAndColumns) {
  struct Case {
    int32_t ms, zoom;
    double column;
  };
  const Case cases[] = {
      {0, 1, 1},   {31, 1, 1},  {32, 1, 1},  {96, 1, 3},  {63, 1, 2},      {64, 1, 2},
      {128, 2, 2}, {192, 2, 2}, {320, 2, 3}, {-64, 1, 0}, {64000, 4, 251}, {30000, 2, 235},
  };
  for (const Case& c : cases) EXPECT_EQ(wv::MsToPixelAtZoom(c.ms, c.zoom), c.column) << c.ms << " at " << c.zoom;
  EXPECT_EQ(wv::PixelToMs(1, 1), 0);
  EXPECT_EQ(wv::PixelToMs(0, 1), 0);
  EXPECT_EQ(wv::PixelToMs(-5, 4), 0);
  EXPECT_EQ(wv::PixelToMs(2, 1), 64);
  EXPECT_EQ(wv::PixelToMs(11, 8), 5120);
}

TEST(ViewScaleTest, NeighbouringSegmentsShareAColumn) {
  const wv::SegmentPlace a = wv::LayOutSegment(10000, 12000, 10000, 1);
  const wv::SegmentPlace b = wv::LayOutSegment(12000, 15008, 10000, 1);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.width, 32);  // columns 0..31; 2000 ms is Round(31.25) = 31 blocks
  EXPECT_EQ(b.left, a.left + a.width - 1);
  EXPECT_EQ(b.width, 48);
}

TEST(ViewScaleTest, AFirstVisitFitsTheSlideAtTheFinestZoom) {
  struct Case {
    int32_t blocks, visible, zoom, width;
  };
  const Case cases[] = {
      {469, 400, 2, 236},  // 30 s in 400 columns: 470 too wide, Round(235.5) = 236
      {300, 400, 1, 301}, {399, 400, 1, 400}, {400, 400, 2, 201}, {0, 400, 1, 1}, {100000, 1000, 128, 782},
  };
  for (const Case& c : cases) {
    const wv::InitialFit fit = wv::FitSlide(c.blocks, c.visible);
    EXPECT_EQ(fit.zoom, c.zoom) << c.blocks;
    EXPECT_EQ(fit.width, c.width) << c.blocks;
  }
}

TEST(ViewScaleTest, ZoomStepsStopAtTheFinestLevelTheCanvasAndAFittingSlide) {
  // Zoom out only while the slide is wider than the view.
  EXPECT_FALSE(wv::CanZoomOut(20000, 1, 400));  // 313 columns
  EXPECT_TRUE(wv::CanZoomOut(30000, 1, 400));   // 470 columns
  EXPECT_FALSE(wv::CanZoomOut(30000, 2, 400));
  // Zoom in never below one block a column, nor past the canvas.
  EXPECT_FALSE(wv::CanZoomIn(30000, 1));
  EXPECT_TRUE(wv::CanZoomIn(30000, 2));
  const int32_t fillsCanvas = 16382 * 64;  // exactly 16383 columns at zoom 1
  EXPECT_TRUE(wv::CanZoomIn(fillsCanvas, 2));
  EXPECT_FALSE(wv::CanZoomIn(fillsCanvas + 64, 2));
  EXPECT_TRUE(wv::CanZoomIn(fillsCanvas + 64, 4));
}

TEST(ViewScaleTest, RulerLabelsAtLeastAHundredColumnsApart) {
  struct Case {
    int32_t msPerColumn, interval, tick;
  };
  const Case cases[] = {{64, 10000, 2000}, {512, 60000, 12000}, {8, 1000, 200}, {128, 30000, 6000}};
  for (const Case& c : cases) {
    // A slide of 1000 columns whose last segment ends at column 1001.
    const wv::RulerLayout r = wv::LayOutRuler(1000 * c.msPerColumn, 1001);
    EXPECT_EQ(r.spanMs, 16382 * c.msPerColumn);
    EXPECT_EQ(r.intervalMs, c.interval) << c.msPerColumn;
    EXPECT_EQ(r.tickStepMs, c.tick) << c.msPerColumn;
    ASSERT_GE(r.ticks.size(), 6u);
    EXPECT_EQ(r.ticks.size(), static_cast<size_t>(r.spanMs / r.tickStepMs) + 1);
    EXPECT_EQ(r.ticks[0].timeMs, 0);
    EXPECT_TRUE(r.ticks[0].major);
    EXPECT_FALSE(r.ticks[4].major);
    EXPECT_TRUE(r.ticks[5].major);
    EXPECT_EQ(r.ticks[5].timeMs, c.interval);
    EXPECT_GE(r.ticks[5].x - r.ticks[0].x, 100);
  }
  // 64 ms a column: labels 156 columns apart, centred on their tick; the
  // first one starts at the canvas' edge instead of half outside it.
  const wv::RulerLayout r = wv::LayOutRuler(64000, 1001);
  EXPECT_EQ(r.ticks[5].x, 156);
  EXPECT_EQ(r.LabelLeft(r.ticks[5], 60), 126);
  EXPECT_EQ(r.LabelLeft(r.ticks[0], 60), 0);
}

TEST(ViewScaleTest, ARulerWithoutScaleHasNoTicks) {
  EXPECT_TRUE(wv::LayOutRuler(30, 1).ticks.empty());
  EXPECT_TRUE(wv::LayOutRuler(0, 500).ticks.empty());
  EXPECT_TRUE(wv::LayOutRuler(-100, 500).ticks.empty());
}

TEST(ViewScaleTest, ScrollRange) {
  wv::ScrollState s;
  // Fits: stays disabled at 0.
  s = wv::NextScroll(s, 300, 400, false, -1);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.value, 0);
  // Wider than the view.
  s = wv::NextScroll(s, 1400, 400, false, 0);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.max, 1000);
  s.value = 250;
  // Zoom out keeps the share of the range.
  s = wv::NextScroll(s, 900, 400, true, -1);
  EXPECT_EQ(s.max, 500);
  EXPECT_EQ(s.value, 125);
  // -1 keeps the value, which stays inside the range.
  s = wv::NextScroll(s, 450, 400, false, -1);
  EXPECT_EQ(s.max, 50);
  EXPECT_EQ(s.value, 50);
  // While recording the range reaches the whole canvas.
  s = wv::NextScroll(s, wv::kCanvasWidth, 400, false, -1);
  EXPECT_EQ(s.max, wv::kCanvasWidth - 400);
  // Fits again: disabled at 0.
  s = wv::NextScroll(s, 400, 400, false, -1);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.value, 0);
}

TEST(ViewScaleTest, ThePlayLinePagesTheViewOnNeverBack) {
  wv::ScrollState s{true, 1000, 0};
  EXPECT_EQ(wv::FollowPlayLine(s, 396, 400, 397), 0);
  EXPECT_EQ(wv::FollowPlayLine(s, 400, 400, 397), 397);
  s.value = 800;
  EXPECT_EQ(wv::FollowPlayLine(s, 1250, 400, 397), 1000) << "less than a page left: to the end";
  EXPECT_EQ(wv::FollowPlayLine(s, 100, 400, 397), 800) << "a line left of the view does not scroll back";
  EXPECT_EQ(wv::FollowPlayLine({false, 0, 0}, 900, 400, 397), 0);
}

TEST(ViewScaleTest, PositionText) {
  EXPECT_EQ(wv::PositionText(0, 0), "0:00:00.0 / 0:00:00.0");
  EXPECT_EQ(wv::PositionText(65390, 130000), "0:01:05.3 / 0:02:10.0");
  EXPECT_EQ(wv::PositionText(5099, 3725470), "0:00:05.0 / 1:02:05.4");
}

TEST(ViewScaleTest, SeeksInsideASlideStayInItOnTheGrid) {
  EXPECT_EQ(wv::SeekTargetInSlide(64000, 74000, 5000), 68992);
  EXPECT_EQ(wv::SeekTargetInSlide(64000, 74000, 10000), 73984) << "the end seeks to the slide's last block";
  EXPECT_EQ(wv::SeekTargetInSlide(64000, 74000, 99999), 73984);
  EXPECT_EQ(wv::SeekTargetInSlide(0, 5000, 0), 0);
  EXPECT_EQ(wv::SeekTargetInSlide(0, 5000, 63), 0);
}

TEST(ViewScaleTest, ThePlayerKeepsThePictureProportions) {
  struct Case {
    int32_t fw, fh, mw, mh, w, h, left, top;
  };
  const Case cases[] = {
      {800, 500, 1024, 768, 652, 489, 74, 5},
      {600, 500, 1024, 768, 596, 447, 2, 26},
      {640, 490, 640, 480, 636, 477, 2, 6},
  };
  for (const Case& c : cases) {
    const wv::PlayerRect r = wv::FitPlayer(c.fw, c.fh, c.mw, c.mh);
    EXPECT_EQ(r.width, c.w) << c.fw << "x" << c.fh;
    EXPECT_EQ(r.height, c.h) << c.fw << "x" << c.fh;
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.width % 4, 0);
  }
  EXPECT_EQ(wv::FitPlayer(800, 500, 0, 0).width, 0);
}

}  // namespace
