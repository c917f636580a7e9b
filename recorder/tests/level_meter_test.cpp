// The level meter's columns and the low-volume counter.
#include <gtest/gtest.h>

#include "recorder/bar_hook.h"
#include "recorder/frmMainBar.h"
#include "recorder/level_meter.h"
#include "recorder/modEncoder.h"
#include "recorder/recorder_state.h"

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
  recorder::frmMainBar bar;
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
