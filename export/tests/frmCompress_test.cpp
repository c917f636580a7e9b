#include "export/frmCompress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/globals.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

TEST(CompressFinishText, NewSizeInPercentAndTheBitRate) {
  struct Case {
    int64_t newKB, oldKB, ms;
    const char* expected;
  };
  const Case cases[] = {
      {1500, 3000, 60000, "Done at %s kbit/s: 50%"},  // 1500 KB in 60 s: 200 kbit/s
      {1000, 3000, 60000, "Done at %s kbit/s: 33%"},
      {1500, 0, 0, "Done at %s kbit/s: 0%"},  // nothing to divide by
  };
  const char* bitrates[] = {"200", "133", "0"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string expected = cases[i].expected;
    expected.replace(expected.find("%s"), 2, bitrates[i]);
    EXPECT_EQ(zqexport::CompressFinishText("Done at %s kbit/s:", cases[i].newKB, cases[i].oldKB, cases[i].ms),
              expected)
        << i;
  }
}

class Compress : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    boxes = &fakes::AnswerBoxes();
    dir = fs::temp_directory_path() / ("compress-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    modGlobal::ProjectFolder = (dir / "project").string();
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
    modGlobal::MediaFolder = dir.string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, std::string(4096, 'r')));
    auto& lib = fakes::Lib();
    lib.positions = {2000, 5000};
    lib.targetBytes = "compressed";
    lib.xvidPositions = {3000};
    lib.repackedBytes = std::string(1024, 'x');
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::string Media() {
    std::string s;
    plat::ReadWholeFile(modGlobal::MediaFile, s);
    return s;
  }
  void Run(frmCompress& f) {
    f.Load();
    f.TmrProgress_Timer();
  }
  bool Leftovers() { return fs::exists(modGlobal::MediaFile + ".o") || fs::exists(modGlobal::MediaFile + ".o.o"); }
  fakes::Boxes* boxes = nullptr;
  fs::path dir;
};

TEST_F(Compress, VerifiedRepackedCopyReplacesTheRecordingAndReportsItsSize) {
  fs::permissions(modGlobal::MediaFile, fs::perms(0640));
  frmCompress f(appbase::ProjectSession::Program());
  Run(f);
  auto& lib = fakes::Lib();
  EXPECT_EQ(Media(), std::string(1024, 'x'));
  EXPECT_EQ(fs::status(modGlobal::MediaFile).permissions() & fs::perms::mask, fs::perms(0640))
      << "the recording keeps who may read it";
  EXPECT_EQ(lib.calls, (std::vector<std::string>{"Optimize", "XvidStart", "SetExtendDataInProject"}));
  EXPECT_EQ(lib.xvidSource, modGlobal::MediaFile + ".o");
  EXPECT_FALSE(Leftovers());
  EXPECT_TRUE(f.Ended());
  EXPECT_EQ(f.ProgressBar.Value(), 100);
  // 1 KB of 4 KB; 1 KB in 10 s is 0.8 kbit/s.
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_EQ(boxes->texts[0], "Compression finished (1 kbit/s). New size of the recording: 25%");
}

struct Failure {
  const char* name;
  void (*arrange)(fakes::Library&);
  const char* message;
};

TEST_F(Compress, EveryFailureKeepsTheRecordingAndLeavesNoCopy) {
  const Failure failures[] = {
      {"optimize does not start", [](fakes::Library& l) { l.optimizeStart = 0; }, "Failed to open file!"},
      {"optimize fails", [](fakes::Library& l) { l.positions = {1000, -2}; }, "Failed to open file!"},
      {"codec out of memory", [](fakes::Library& l) { l.positions = {-3}; },
       "Not enough memory to complete advanced compression!\nPlease restart your program and try again."},
      {"repacking does not start", [](fakes::Library& l) { l.xvidStart = 0; }, "Failed to open file!"},
      {"repacking fails", [](fakes::Library& l) { l.xvidPositions = {1000, -2}; }, "Failed to open file!"},
      {"copy refused", [](fakes::Library& l) { l.verify = 0; }, "Verify project error!"},
      {"project not stored", [](fakes::Library& l) { l.extend = 1; }, "Verify project error!"},
  };
  for (const Failure& c : failures) {
    SetUp();
    c.arrange(fakes::Lib());
    {
      frmCompress f(appbase::ProjectSession::Program());
      Run(f);
      EXPECT_TRUE(f.Ended()) << c.name;
      EXPECT_EQ(f.lStatus.Caption(), "Compression stopped.") << c.name;
      EXPECT_EQ(boxes->texts, (std::vector<std::string>{c.message})) << c.name;
    }
    EXPECT_EQ(Media(), std::string(4096, 'r')) << c.name;
    EXPECT_FALSE(Leftovers()) << c.name;
    TearDown();
  }
}

TEST_F(Compress, DamagedRecordingIsNamedAndLeftAsItIs) {
  fakes::Lib().verifyMedia = 0;
  {
    frmCompress f(appbase::ProjectSession::Program());
    Run(f);
    EXPECT_TRUE(f.Ended());
  }
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_NE(boxes->texts[0].find("\"" + modGlobal::MediaFile + "\" is damaged"), std::string::npos) << boxes->texts[0];
  EXPECT_TRUE(fakes::Lib().calls.empty());
  EXPECT_EQ(Media(), std::string(4096, 'r'));
  EXPECT_FALSE(Leftovers());
}

TEST_F(Compress, CancelStopsTheJobAndSaysSo) {
  frmCompress f(appbase::ProjectSession::Program());
  auto& lib = fakes::Lib();
  lib.positions = {1000, 2000, 3000, 4000};
  lib.onOptimizePoll = [&f] { f.cmdCancel_Click(); };
  Run(f);
  EXPECT_TRUE(lib.stopped);
  EXPECT_EQ(lib.calls, (std::vector<std::string>{"Optimize"}));
  EXPECT_EQ(boxes->texts, (std::vector<std::string>{"Compression stopped."}));
  EXPECT_EQ(Media(), std::string(4096, 'r'));
  EXPECT_FALSE(Leftovers());
}

TEST_F(Compress, ClosingWhileItRunsIsRefusedWithTheReasonUntilCancelled) {
  frmCompress f(appbase::ProjectSession::Program());
  f.Load();
  EXPECT_FALSE(f.Unload());
  EXPECT_EQ(boxes->texts.size(), 1u);
  f.cmdCancel_Click();
  EXPECT_FALSE(f.Unload());
  EXPECT_EQ(boxes->texts.size(), 1u) << "after Cancel it waits silently";
}

TEST_F(Compress, ProgressShowsBothTimesAndThePercent) {
  frmCompress f(appbase::ProjectSession::Program());
  auto& lib = fakes::Lib();
  std::vector<std::string> seen;
  lib.positions = {5000, 6000};
  lib.onOptimizePoll = [&] { seen.push_back(f.lStatus.Caption() + " | " + f.lTime.Caption()); };
  Run(f);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1], "Compressing: 0:00:05 / 0:00:10 (50.00%) | 0:00 elapsed");
}

}  // namespace
