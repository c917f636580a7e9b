// The level meter's columns and segments, and the low-volume counter.
#include <gtest/gtest.h>

#include "plat/ui/app.h"
#include "recorder/bar_hook.h"
#include "recorder/frmMainBar.h"
#include "recording/level_meter.h"
#include "recording/modEncoder.h"
#include "recording/recorder_state.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kYellow = 0xFFFF00, kGreen = 0x00FF00, kRed = 0xFF0000;

uint32_t Column(const QImage& img, int x) { return img.pixel(x - 1, 0) & 0xFFFFFFu; }

TEST(LevelMeter, ColourOfAPercentage) {
  const struct {
    int p;
    uint32_t colour;
  } cases[] = {{0, kBlack}, {1, kYellow}, {9, kYellow}, {10, kBlack}, {11, kGreen}, {70, kBlack},
               {69, kGreen}, {71, kRed}, {100, kBlack}, {99, kRed}, {5, kBlack}, {75, kBlack}};
  for (const auto& c : cases) EXPECT_EQ(modLevel::LevelColor(c.p), c.colour) << c.p;
}

TEST(LevelMeter, LevelGoesUpToTheNextMultipleOfFive) {
  const int cases[][2] = {{12, 15}, {10, 10}, {1, 5}, {0, 0}, {96, 100}, {100, 100}, {42, 45}};
  for (const auto& c : cases) EXPECT_EQ(modLevel::RoundLevel(c[0]), c[1]) << c[0];
}

// A level message while recording draws into the bar's meter: 100 columns
// at 42 light 1..45.
TEST(LevelMeter, LevelMessageWhileRecordingDrawsTheColumns) {
  recorder::frmMainBar bar(appbase::ProjectSession::Program());
  bar.WaveInVol.resize(100, 6);
  modGlobal::IsRecording = true;
  modHook::BarWindowProc(bar.hWnd(), modHook::AudioLevelMessage, 42, 0);
  modGlobal::IsRecording = false;
  EXPECT_EQ(modGlobal::LastAudioLevel, 42);
  const QImage& img = bar.WaveInVol.Picture();
  ASSERT_EQ(img.width(), 100);
  ASSERT_EQ(img.height(), 6);
  for (int x = 1; x <= 100; ++x) {
    uint32_t want = kBlack;
    if (x <= 45 && x % 5 != 0) want = x < 10 ? kYellow : kGreen;
    EXPECT_EQ(Column(img, x), want) << x;
    EXPECT_EQ(img.pixel(x - 1, 5) & 0xFFFFFFu, want) << "every row of column " << x;
  }

  // Outside a recording the level is kept but nothing is drawn.
  bar.WaveInVol.SetPicture(QImage());
  modHook::BarWindowProc(bar.hWnd(), modHook::AudioLevelMessage, 80, 0);
  EXPECT_EQ(modGlobal::LastAudioLevel, 80);
  EXPECT_TRUE(bar.WaveInVol.Picture().isNull());
}

TEST(LevelMeter, FullLevelLightsAllButTheSeparators) {
  const QImage img = modLevel::LevelMeterPicture(100, 2, 100);
  for (int x = 1; x <= 100; ++x)
    EXPECT_EQ(Column(img, x), x % 5 == 0 ? kBlack : x < 10 ? kYellow : x > 70 ? kRed : kGreen) << x;
}

// The dialogs' look of the same widget: 21 segments, yellow 0-1, green
// 2-12, red 13-20, lit from the left; unlit ones let the background show.
TEST(SegmentMeter, LitSegmentsRoundHalvesToEven) {
  struct Case {
    int level, lit;
  } cases[] = {
      {0, 0}, {2, 0}, {3, 1}, {10, 2}, {50, 10},  // 10.5 goes to the even 10
      {51, 11}, {99, 21}, {100, 21}, {-5, 0}, {150, 21},
  };
  for (const Case& c : cases) EXPECT_EQ(recorder::LitSegments(c.level), c.lit) << "level " << c.level;
}

TEST(SegmentMeter, ShowsSegmentsBelowTheLitCountInTheirColours) {
  ui::EnsureApplication();
  recorder::LevelMeter meter(nullptr, "InputLevel", recorder::LevelMeter::Look::Segments);
  meter.resize(21 * 8, 10);
  meter.SetLevel(50);
  EXPECT_TRUE(meter.SegmentVisible(9));
  EXPECT_FALSE(meter.SegmentVisible(10));
  // The middle of segment i, at 8 pixels a segment.
  auto at = [&](int i) { return meter.Picture().pixel(i * 8 + 4, 5); };
  EXPECT_EQ(at(0) & 0xFFFFFFu, kYellow);
  EXPECT_EQ(at(9) & 0xFFFFFFu, kGreen);
  EXPECT_EQ(qAlpha(at(10)), 0) << "an unlit segment is not drawn";
  meter.SetLevel(100);
  EXPECT_EQ(at(1) & 0xFFFFFFu, kYellow);
  EXPECT_EQ(at(2) & 0xFFFFFFu, kGreen);
  EXPECT_EQ(at(12) & 0xFFFFFFu, kGreen);
  EXPECT_EQ(at(13) & 0xFFFFFFu, kRed);
  EXPECT_EQ(at(20) & 0xFFFFFFu, kRed);
  meter.SetLevel(0);
  EXPECT_FALSE(meter.SegmentVisible(0));
  EXPECT_EQ(qAlpha(at(0)), 0);
}

// The bar's meter is the same widget in its column look: a resize redraws
// the level it shows at the new width.
TEST(LevelMeter, BarMeterKeepsItsLevelAcrossAResize) {
  ui::EnsureApplication();
  recorder::LevelMeter meter(nullptr, "WaveInVol", recorder::LevelMeter::Look::Columns);
  meter.resize(100, 4);
  int level = 42;
  modLevel::DrawLevelMeter(meter, level);
  EXPECT_EQ(level, 45);
  EXPECT_EQ(meter.Lit(), 45);
  meter.resize(200, 4);
  meter.show();
  ASSERT_EQ(meter.Picture().width(), 200);
  EXPECT_EQ(meter.Lit(), 90);
  EXPECT_EQ(Column(meter.Picture(), 89), kGreen);
  EXPECT_EQ(Column(meter.Picture(), 91), kBlack);
}

TEST(LowVolume, WarnsOnTheFiftyFirstQuietCheckUnlessSoundArrives) {
  int warnings = 0;
  recorderForms::frmVolMsg = [&] { ++warnings; };
  modGlobal::LastAudioLevel = 5;
  EXPECT_TRUE(modEncoder::CheckLowVolume(true, 50, 5));
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(modEncoder::CheckLowVolume(false, 50, 5)) << i;
  EXPECT_EQ(warnings, 0);
  EXPECT_FALSE(modEncoder::CheckLowVolume(false, 50, 5));
  EXPECT_EQ(warnings, 1);

  // Sound above the threshold ends the watch without a warning.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(modEncoder::CheckLowVolume(false, 50, 5));
  modGlobal::LastAudioLevel = 6;
  EXPECT_FALSE(modEncoder::CheckLowVolume(false, 50, 5));
  EXPECT_EQ(warnings, 1);

  // A reset never warns and starts the count again.
  modGlobal::LastAudioLevel = 0;
  for (int i = 0; i < 40; ++i) modEncoder::CheckLowVolume(false, 50, 5);
  EXPECT_TRUE(modEncoder::CheckLowVolume(true, 50, 5));
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(modEncoder::CheckLowVolume(false, 50, 5)) << i;
  EXPECT_EQ(warnings, 1);
  recorderForms::frmVolMsg = nullptr;
}

TEST(RecordingSetup, FrameRateLevelsAreExact) {
  const struct {
    const char* level;
    int fps;
  } cases[] = {{"best", 30}, {"high", 20}, {"medium", 10}, {"low", 4}, {"Best", 10}, {"", 10}};
  for (const auto& c : cases) EXPECT_EQ(modEncoder::FrameRateOf(c.level), c.fps) << c.level;
}

}  // namespace
