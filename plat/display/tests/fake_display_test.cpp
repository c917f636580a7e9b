#include "plat/display/fake_display.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace plat::display {
namespace {

TEST(FakeDisplay, SwitchesOnlyToOfferedModesAndResizesTheMonitor) {
  FakeDisplay d(ThreeMonitorLayout());
  Mode m;
  ASSERT_TRUE(d.CurrentMode("DISPLAY2", m));
  EXPECT_EQ(m.width, 1280);
  EXPECT_FALSE(d.SetMode("DISPLAY2", 1920, 1080));
  ASSERT_TRUE(d.CurrentMode("DISPLAY2", m));
  EXPECT_EQ(m.width, 1280);
  ASSERT_TRUE(d.SetMode("DISPLAY2", 1024, 768));
  ASSERT_TRUE(d.CurrentMode("DISPLAY2", m));
  EXPECT_EQ(m.width, 1024);
  EXPECT_EQ(m.height, 768);
  auto mons = d.Monitors();
  EXPECT_EQ(mons[1].rect.left, 1920);
  EXPECT_EQ(mons[1].rect.right, 1920 + 1024);
  EXPECT_EQ(mons[1].rect.bottom, 768);
  EXPECT_FALSE(d.SetMode("NOSUCH", 1024, 768));
}

TEST(FakeDisplay, PrimaryIsTheEmptyDeviceAndModesEnumerateToTheEnd) {
  FakeDisplay d(ThreeMonitorLayout());
  Mode m;
  ASSERT_TRUE(d.CurrentMode("", m));
  EXPECT_EQ(m.width, 1920);
  int n = 0;
  while (d.EnumMode("DISPLAY3", n, m)) ++n;
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(d.EnumMode("DISPLAY3", -1, m));
}

TEST(FakeDisplay, MonitorLookups) {
  FakeDisplay d(ThreeMonitorLayout());
  auto mons = d.Monitors();
  ASSERT_EQ(mons.size(), 3u);
  const MonitorInfo* left = MonitorAt(mons, -1, 0);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->deviceName, "DISPLAY3");
  EXPECT_EQ(MonitorAt(mons, 1920, 1023)->deviceName, "DISPLAY2");
  EXPECT_EQ(MonitorAt(mons, 1920, 1024), nullptr);
  EXPECT_EQ(MonitorAt(mons, 0, 1080), nullptr) << "right and bottom are outside";
  EXPECT_EQ(MonitorByHandle(mons, mons[2].handle)->deviceName, "DISPLAY3");
  EXPECT_EQ(MonitorByHandle(mons, 0), nullptr);
}

TEST(DisplayDevices, FakeIsListedOnlyForTests) {
  ::unsetenv("BRIVANTA_TEST_DEVICES");
  EXPECT_EQ(DisplayDeviceNames(), (std::vector<std::string>{"randr"}));
  ::setenv("BRIVANTA_TEST_DEVICES", "1", 1);
  EXPECT_EQ(DisplayDeviceNames(), (std::vector<std::string>{"randr", "fake"}));
  auto fake = OpenDisplay("fake");
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->Monitors().size(), 3u);
  ::unsetenv("BRIVANTA_TEST_DEVICES");
  EXPECT_EQ(OpenDisplay("nothing"), nullptr);
}

}  // namespace
}  // namespace plat::display
