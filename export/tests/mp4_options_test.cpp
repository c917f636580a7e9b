#include "export/mp4_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

TEST(Mp4Options, MediaSizeOfferedInMultiplesOfFour) {
  EXPECT_EQ(RoundDown4(1366), 1364);
  EXPECT_EQ(RoundDown4(768), 768);
  EXPECT_EQ(RoundDown4(3), 0);
}

TEST(Mp4Options, DefaultBitrateFollowsThePictureSize) {
  EXPECT_EQ(DefaultBitrate(1024, 768), 456);
  EXPECT_EQ(DefaultBitrate(1920, 1080), 1203);
  EXPECT_EQ(DefaultBitrate(640, 480), 300);
  EXPECT_EQ(DefaultBitrate(8000, 8000), 12000);
}

TEST(Mp4Options, BitrateBoxKeptInRange) {
  EXPECT_EQ(ClampBitrate(""), 300);
  EXPECT_EQ(ClampBitrate("20000"), 12000);
  EXPECT_EQ(ClampBitrate("800"), 800);
  EXPECT_EQ(ClampBitrate("99999999999999999999"), 12000);
}

TEST(Mp4Options, HalvesRoundToEven) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(5.25), 5);
}

struct SizeCase {
  const char* name;
  bool width;  // the width box was applied (else the height box)
  int32_t typed;
  Size media;
  bool keep;
  Size expected;
};

class ApplySize : public testing::TestWithParam<SizeCase> {};

TEST_P(ApplySize, TypedSideAndTheOneThatFollows) {
  const SizeCase& c = GetParam();
  const Size got = c.width ? ApplyWidth(c.typed, c.media, c.keep, 555) : ApplyHeight(c.typed, c.media, c.keep, 555);
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ApplySize,
    testing::Values(SizeCase{"Width1000", true, 1000, {1024, 768}, true, {1000, 748}},
                    SizeCase{"Width5000", true, 5000, {1024, 768}, true, {1920, 1440}},
                    SizeCase{"Width100", true, 100, {1024, 768}, true, {240, 180}},
                    SizeCase{"WidthEmpty", true, 0, {1024, 768}, true, {240, 180}},
                    // A wide picture reaches the height limit first.
                    SizeCase{"TallHeightLimit", true, 1920, {768, 1024}, true, {1440, 1920}},
                    SizeCase{"WideHeightMinimum", true, 240, {1920, 400}, true, {864, 180}},
                    SizeCase{"WidthWithoutRatio", true, 1001, {1024, 768}, false, {1000, 555}},
                    SizeCase{"Height600", false, 600, {1024, 768}, true, {800, 600}},
                    SizeCase{"Height5000", false, 5000, {1024, 768}, true, {1920, 1440}},
                    SizeCase{"HeightWithoutRatio", false, 101, {1024, 768}, false, {555, 180}}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST(Mp4Options, CameraSizesUpToTheRecordedOne) {
  EXPECT_EQ(CameraSizes(4), (std::vector<std::string>{"320x240", "240x180", "160x120"}));
  EXPECT_EQ(CameraSizes(2), (std::vector<std::string>{"240x180", "160x120"}));
  EXPECT_EQ(CameraSizes(1), (std::vector<std::string>{"160x120"}));
}

TEST(Mp4Options, CameraCorners) {
  const Size out{1024, 768};
  EXPECT_EQ(CameraPlacement(kTopRight, "320x240", out), (CameraArea{320, 240, 0, 704}));
  EXPECT_EQ(CameraPlacement(kBottomRight, "320x240", out), (CameraArea{320, 240, 528, 704}));
  EXPECT_EQ(CameraPlacement(kTopLeft, "160x120", out), (CameraArea{160, 120, 0, 0}));
  EXPECT_EQ(CameraPlacement(kBottomLeft, "160x120", out), (CameraArea{160, 120, 648, 0}));
  EXPECT_EQ(CameraPlacement(kNoCamera, "160x120", out), (CameraArea{0, 0, 0, 0}));
  // A camera larger than the movie gets no placement call.
  EXPECT_EQ(CameraPlacement(kTopRight, "320x240", Size{240, 180}), std::nullopt);
}

TEST(Mp4Options, ProgressTextAndPercent) {
  EXPECT_EQ(ProgressText("Converting", 5.25), "Converting ... 05.25%");
  EXPECT_EQ(ProgressText("Converting", 100), "Converting ... 100.00%");
  EXPECT_EQ(PercentOf(2500, 10000), 25.0);
  EXPECT_EQ(PercentOf(10001, 10000), std::nullopt);
  EXPECT_EQ(PercentOf(-5, 10000), std::nullopt);
  // No duration: nothing to divide by.
  EXPECT_EQ(PercentOf(5, 0), std::nullopt);
  // A long recording's positions do not overflow.
  EXPECT_NEAR(*PercentOf(2000000000, 2100000000), 95.238, 0.001);
}

TEST(Mp4Options, OutputFolderTakesTheFirstFreeNumber) {
  const fs::path dir = fs::temp_directory_path() / ("mp4-folder-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string media = (dir / "lesson.qvm").string();
  EXPECT_EQ(ChooseOutputFolder(media), media + ".mp4");
  fs::create_directory(media + ".mp4");
  EXPECT_EQ(ChooseOutputFolder(media), media + ".mp4(1)");
  fs::create_directory(media + ".mp4(1)");
  EXPECT_EQ(ChooseOutputFolder(media), media + ".mp4(2)");
  fs::remove_all(dir);
}

}  // namespace
