// The waveform segment control draws one column per share of its peaks,
// scaled by its volume, in the selected colours when selected, at the place
// the model gave it.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "audioeditor/widgets/ZqWaveSegment.h"
#include "plat/ui/app.h"

namespace {

// Pixels of the peak colour in one column.
int PeakHeight(const QImage& img, int x, QRgb peak) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    if ((img.pixel(x, y) & 0xFFFFFF) == (peak & 0xFFFFFF)) ++n;
  return n;
}

constexpr QRgb kPeak = qRgb(0x40, 0xd0, 0x60);
constexpr QRgb kSelectedPeak = qRgb(0xa0, 0xff, 0xa0);

// Made first: the widgets below need the application.
struct App {
  App() { ui::EnsureApplication(); }
};

struct Fixture : App {
  Fixture() {
    track.resize(400, 62);
    seg.CSamples = {0, 32767, 0, 16384};
    seg.Left = 0;
    seg.Width = 40;
    seg.Visible = true;
  }
  QImage Picture() {
    seg.Redraw();
    return seg.grab().toImage();
  }
  QWidget track;
  ZqWaveSegment seg{&track};
};

TEST(WaveSegmentWidgetTest, EachBlockDrawsItsPeakOverItsColumns) {
  Fixture f;
  const QImage img = f.Picture();
  ASSERT_EQ(img.width(), 40);
  ASSERT_EQ(img.height(), 60);
  for (int x = 1; x < 9; ++x) EXPECT_EQ(PeakHeight(img, x, kPeak), 0) << "silent block, column " << x;
  const int full = PeakHeight(img, 15, kPeak);
  const int half = PeakHeight(img, 35, kPeak);
  EXPECT_GE(full, 55);
  EXPECT_NEAR(half, full / 2, 2);
  for (int x = 21; x < 29; ++x) EXPECT_EQ(PeakHeight(img, x, kPeak), 0) << "silent block, column " << x;
}

TEST(WaveSegmentWidgetTest, VolumeScalesThePeaksAndSelectionRecolours) {
  Fixture f;
  const int full = PeakHeight(f.Picture(), 15, kPeak);
  f.seg.volPercent = 50;
  EXPECT_NEAR(PeakHeight(f.Picture(), 15, kPeak), full / 2, 2);
  f.seg.volPercent = 0;
  EXPECT_EQ(PeakHeight(f.Picture(), 15, kPeak), 0);
  f.seg.volPercent = 100;
  f.seg.selected = true;
  const QImage img = f.Picture();
  EXPECT_EQ(PeakHeight(img, 15, kPeak), 0);
  EXPECT_NEAR(PeakHeight(img, 15, kSelectedPeak), full, 1);
}

TEST(WaveSegmentWidgetTest, ManyBlocksInFewColumnsKeepTheLoudest) {
  Fixture f;
  f.seg.CSamples.assign(400, 100);
  f.seg.CSamples[237] = 30000;  // column 237 * 40 / 400 = 23
  const QImage img = f.Picture();
  EXPECT_GE(PeakHeight(img, 23, kPeak), 50);
  EXPECT_LE(PeakHeight(img, 10, kPeak), 1);
}

TEST(WaveSegmentWidgetTest, ThePlaceFollowsTheModel) {
  Fixture f;
  f.seg.Left = 125.4f;
  f.seg.Width = 30;
  f.seg.Redraw();
  EXPECT_EQ(f.seg.geometry(), QRect(125, 1, 30, 60));
  f.seg.Visible = false;
  f.seg.Redraw();
  EXPECT_TRUE(f.seg.isHidden());
  // No samples (a slide shorter than one block) draws an empty segment.
  f.seg.Visible = true;
  f.seg.CSamples.clear();
  const QImage img = f.Picture();
  EXPECT_EQ(PeakHeight(img, 10, kPeak), 0);
}

}  // namespace
