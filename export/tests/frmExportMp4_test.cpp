#include "export/frmExportMp4.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "appbase/globals.h"
#include "core/format/media_format.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

class Mp4Dialog : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    dir = fs::temp_directory_path() / ("mp4-dialog-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    modGlobal::ProjectFolder = dir.string();
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::vector<std::string> Entries(const ui::ComboBox& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.ListCount(); ++i) out.push_back(c.List(i));
    return out;
  }
  fs::path dir;
};

TEST_F(Mp4Dialog, OpensWithTheRecordingsSizeRoundedAndItsCameraSizes) {
  fakes::Lib().cameraCode = 2;
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  EXPECT_EQ(Entries(f.cmbResolution)[0], "1364x768");
  EXPECT_EQ(f.Output(), (zqexport::Size{1364, 768}));
  EXPECT_EQ(f.TxtCustomBitrate.Text(), "608");
  EXPECT_EQ(Entries(f.cmbWebcamSize), (std::vector<std::string>{"240x180", "160x120"}));
  EXPECT_EQ(f.cmbWebcamPos.ListIndex(), zqexport::kTopRight);
  EXPECT_TRUE(f.cmbWebcamSize.isEnabled());
  EXPECT_EQ(f.OutputFolder(), modGlobal::MediaFile + ".mp4");
  EXPECT_NE(f.lPath.Caption().find(modGlobal::MediaFile + ".mp4"), std::string::npos);
  EXPECT_TRUE(f.txtWidth.isHidden());
}

TEST_F(Mp4Dialog, WithoutACameraNoneIsChosenAndTheListsAreOff) {
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  EXPECT_EQ(f.cmbWebcamPos.ListIndex(), zqexport::kNoCamera);
  EXPECT_FALSE(f.cmbWebcamPos.isEnabled());
  EXPECT_FALSE(f.cmbWebcamSize.isEnabled());
}

TEST_F(Mp4Dialog, TypedWidthAppliedWithTheRatio) {
  fakes::Lib().width = 1024;
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  f.cmbResolution.SetListIndex(1);
  EXPECT_FALSE(f.txtWidth.isHidden());
  f.txtWidth.SetText("1000");
  EXPECT_FALSE(f.lTip.isHidden());
  f.ApplyWidth();
  EXPECT_EQ(f.txtHeight.Text(), "748");
  EXPECT_EQ(f.Applied(), (zqexport::Size{1000, 748}));
  EXPECT_TRUE(f.lTip.isHidden());
}

// A job that fails, or never starts, leaves nothing that looks like a package.
TEST_F(Mp4Dialog, FailedConversionIsAFailureNotAFinish) {
  for (const int32_t start : {1, 0}) {
    fakes::Lib().mp4Start = start;
    fakes::Lib().mp4Status = {0, 5000, -2};
    frmExportMp4 f(appbase::ProjectSession::Program());
    f.Load();
    fs::create_directories(f.OutputFolder());
    EXPECT_FALSE(f.ConvertToMp4());
    EXPECT_FALSE(fs::exists(f.OutputFolder())) << start;
    EXPECT_NE(f.txtConvert.Caption().find("could not be converted"), std::string::npos) << f.txtConvert.Caption();
  }
}

TEST_F(Mp4Dialog, ProgressWithTheTimeTakenThenAHundredPercent) {
  auto& lib = fakes::Lib();
  lib.mp4Status = {2500, 5000};
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  std::vector<std::string> seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { seen.push_back(f.txtConvert.Caption()); });
  watch.start(20);
  EXPECT_TRUE(f.ConvertToMp4());
  EXPECT_EQ(f.ProgressBar1.Value(), 100);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Converting to MP4 ... 50.00% (0:00 elapsed)"), seen.end())
      << (seen.empty() ? "" : seen.back());
  EXPECT_EQ(f.txtConvert.Caption(), "Converting to MP4 ... 100.00%");
  EXPECT_EQ(lib.bitrates, (std::vector<int32_t>{0}));
}

// A damaged recording is named in a box and never handed to the converter.
TEST_F(Mp4Dialog, DamagedRecordingIsRefusedWithItsDamageNamed) {
  auto* boxes = &fakes::AnswerBoxes();
  auto& lib = fakes::Lib();
  lib.verifyMedia = 0;
  ZQ_Header h{};
  h.version = zq::kVersion;
  h.endOfData = 1 << 20;  // a file cut at a few kilobytes
  ASSERT_TRUE(plat::WriteFileAtomic(
      modGlobal::MediaFile, std::string(reinterpret_cast<const char*>(&h), sizeof h) + std::string(10000, 'r')));
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  fs::create_directories(f.OutputFolder());
  EXPECT_FALSE(f.ConvertToMp4());
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_NE(boxes->texts[0].find(modGlobal::MediaFile), std::string::npos) << boxes->texts[0];
  EXPECT_NE(boxes->texts[0].find("cut short"), std::string::npos) << boxes->texts[0];
  EXPECT_EQ(std::count(lib.calls.begin(), lib.calls.end(), "zq2mp4"), 0);
  EXPECT_FALSE(fs::exists(f.OutputFolder()));
  EXPECT_NE(f.txtConvert.Caption().find("could not be converted"), std::string::npos) << f.txtConvert.Caption();
}

TEST_F(Mp4Dialog, SizeLimitKeepsTheFolder) {
  fakes::Lib().mp4Status = {2500, -256};
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  fs::create_directories(f.OutputFolder());
  EXPECT_FALSE(f.ConvertToMp4());
  EXPECT_TRUE(fs::exists(f.OutputFolder()));
}

TEST_F(Mp4Dialog, CameraPlacedOnlyWhenItFits) {
  auto& lib = fakes::Lib();
  lib.cameraCode = 4;
  lib.cameraMin = 1;
  lib.width = 320;
  lib.height = 240;
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  f.cmbWebcamPos.SetListIndex(zqexport::kBottomLeft);
  EXPECT_TRUE(f.ConvertToMp4());
  EXPECT_EQ(lib.placements, (std::vector<std::vector<int32_t>>{{320, 240, 0, 0}}));
  lib.placements.clear();
  lib.width = 240;
  lib.height = 180;
  frmExportMp4 small(appbase::ProjectSession::Program());
  small.Load();
  small.cmbWebcamSize.SetListIndex(0);  // 320x240 in a 240x180 movie
  EXPECT_TRUE(small.ConvertToMp4());
  EXPECT_TRUE(lib.placements.empty());
}

}  // namespace

namespace {

TEST_F(Mp4Dialog, CancelStopsTheConverterAndRemovesTheFolder) {
  auto& lib = fakes::Lib();
  for (int t = 0; t < 1000; ++t) lib.mp4Status.push_back(t * 10);
  frmExportMp4 f(appbase::ProjectSession::Program());
  f.Load();
  fs::create_directories(f.OutputFolder());
  f.cmdCancel.SetCaption("Cancel");  // as Publish leaves it
  QTimer::singleShot(250, &f, [&f] { f.cmdCancel_Click(); });
  EXPECT_FALSE(f.ConvertToMp4());
  EXPECT_TRUE(lib.stopped);
  EXPECT_FALSE(fs::exists(f.OutputFolder()));
  EXPECT_NE(f.txtConvert.Caption().find("Cancelled"), std::string::npos) << f.txtConvert.Caption();
}

}  // namespace
