#include "ext/programs/Keyrell/keyframe_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PacketCase {
  const char* name;
  const char* csv;
  std::vector<double> times;
};

class KeyTimes : public testing::TestWithParam<PacketCase> {};

TEST_P(KeyTimes, OnlyKeyPacketsAscending) {
  EXPECT_EQ(keyrell::KeyTimesFromPackets(GetParam().csv), GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, KeyTimes,
    testing::Values(PacketCase{"KeyAndOther", "0.000000,K_\n0.040000,__\n4.000000,K_\n", {0.0, 4.0}},
                    // B-frames: presentation times come out of order.
                    PacketCase{"OutOfOrder", "8.200000,K_\n0.000000,K_\n4.000000,K__\n", {0.0, 4.0, 8.2}},
                    PacketCase{"Duplicates", "0.0,K\r\n0.0,K\r\n", {0.0}},
                    // Packets without a time (N/A) and stray lines are not key frames.
                    PacketCase{"NoNumber", "N/A,K_\n,K_\ngarbage\n-1.0,K_\ninf,K_\n2.5,K_", {2.5}},
                    PacketCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<PacketCase>& i) { return std::string(i.param.name); });

TEST(KeyframeText, ThreeDecimalsOneALine) {
  EXPECT_EQ(keyrell::KeyframeText({0.0, 4.0, 8.2}), "0.000\n4.000\n8.200\n");
}

TEST(TrimPathArgument, DropsTheBlankTheCallerQuotesWithThePath) {
  EXPECT_EQ(keyrell::TrimPathArgument("/a b/media.mp4 "), "/a b/media.mp4");
  EXPECT_EQ(keyrell::TrimPathArgument(" /x"), " /x");
}

}  // namespace
