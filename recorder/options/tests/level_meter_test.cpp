#include <gtest/gtest.h>

#include "qt_app.h"
#include "recorder/options/level_meter.h"

TEST(SegmentMeter, LitSegmentsRoundHalvesToEven) {
  struct Case {
    int level, lit;
  } cases[] = {
      {0, 0}, {2, 0}, {3, 1}, {10, 2}, {50, 10},  // 10.5 goes to the even 10
      {51, 11}, {99, 21}, {100, 21}, {-5, 0}, {150, 21},
  };
  for (const Case& c : cases) EXPECT_EQ(recorder::LitSegments(c.level), c.lit) << "level " << c.level;
}

TEST(SegmentMeter, ShowsSegmentsBelowTheLitCount) {
  TestApp();
  recorder::LevelMeter meter;
  meter.SetLevel(50);
  EXPECT_TRUE(meter.SegmentVisible(9));
  EXPECT_FALSE(meter.SegmentVisible(10));
  meter.SetLevel(0);
  EXPECT_FALSE(meter.SegmentVisible(0));
}
