#include <gtest/gtest.h>

#include "plat/screen/synthetic_screen.h"

namespace plat::screen {
namespace {

TEST(SyntheticScreen, CapturesTheAreaRowsTopDown) {
  SyntheticScreen s(64, 32, 24);
  s.FillRect(10, 5, 3, 2, 0x112233);
  ASSERT_TRUE(s.Capture(9, 4, 5, 4));
  const uint8_t* row1 = s.Row(1);  // screen row 5
  EXPECT_EQ(row1[0], 0);           // column 9 untouched
  EXPECT_EQ(row1[3], 0x33);        // B of column 10
  EXPECT_EQ(row1[4], 0x22);
  EXPECT_EQ(row1[5], 0x11);
  EXPECT_EQ(s.Row(3)[3], 0);       // screen row 7 untouched
}

TEST(SyntheticScreen, RefusesAreasOutsideTheScreen) {
  SyntheticScreen s(64, 32, 16);
  EXPECT_FALSE(s.Capture(60, 0, 5, 1));
  EXPECT_FALSE(s.Capture(0, -1, 5, 1));
  EXPECT_FALSE(s.Capture(0, 0, 0, 1));
  EXPECT_TRUE(s.Capture(0, 0, 64, 32));
}

TEST(MonitorOfRect, PicksTheMonitorHoldingMostOfTheRect) {
  const std::vector<Monitor> mons{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case { int32_t l, t, r, b; int32_t expectX; } cases[] = {
      {0, 0, 100, 100, 0},
      {1900, 0, 2100, 100, 1920},   // mostly on the second
      {1800, 0, 1950, 100, 0},      // mostly on the first
      {5000, 5000, 5100, 5100, 0},  // on none: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorOfRect(mons, c.l, c.t, c.r, c.b).x, c.expectX) << c.l;
  }
}

TEST(ScreenDevices, SyntheticIsListedOnlyForTests) {
  unsetenv("BRIVANTA_TEST_DEVICES");
  EXPECT_EQ(ScreenDeviceNames(), std::vector<std::string>{"x11"});
  setenv("BRIVANTA_TEST_DEVICES", "1", 1);
  EXPECT_EQ(ScreenDeviceNames().size(), 2u);
  unsetenv("BRIVANTA_TEST_DEVICES");
  EXPECT_NE(OpenScreen("synthetic"), nullptr);
  EXPECT_EQ(OpenScreen("nothing"), nullptr);
}

}  // namespace
}  // namespace plat::screen
