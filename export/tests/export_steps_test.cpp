#include "export/export_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/globals.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

class StepWindow : public CExportStepWindow {
 public:
  explicit StepWindow(std::string destination)
      : CExportStepWindow(appbase::ProjectSession::Program(),
                          {"frmWMV", "wmv", std::move(destination), {"lOptimize", "lConvert", "lPackage"}, "frmWMV",
                           "lOptimize"}) {}
  ui::Label& Step1() { return lStep1; }
  int steps2 = 0;

 protected:
  bool RunStep2() override { return ++steps2, true; }
  bool RunStep3() override { return true; }
  bool MoveResult() override { return true; }
};

class OptimizeStep : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    dir = fs::temp_directory_path() / ("export-steps-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    modGlobal::ProjectFolder = (dir / "project").string();
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, "the recording"));
    win = std::make_unique<StepWindow>((dir / "out").string());
    win->WorkFolder = (dir / "project" / "wmv").string();
    win->MediaDuration = 10000;
    win->FinishText = "Finished";
    win->CancelText = "Cancelled";
    win->FailText = "Failed";
  }
  void TearDown() override {
    win.reset();
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::string Media() {
    std::string s;
    plat::ReadWholeFile(modGlobal::MediaFile, s);
    return s;
  }
  bool TargetLeft() { return fs::exists(modGlobal::MediaFile + ".o"); }
  fs::path dir;
  std::unique_ptr<StepWindow> win;
};

TEST_F(OptimizeStep, CompleteVerifiedCopyReplacesTheRecording) {
  auto& lib = fakes::Lib();
  lib.positions = {0, 5000};
  lib.targetBytes = "the recording, compressed";
  EXPECT_TRUE(win->RunOptimizeStep());
  EXPECT_EQ(Media(), "the recording, compressed");
  EXPECT_FALSE(TargetLeft());
  EXPECT_EQ(lib.calls, (std::vector<std::string>{"Optimize", "SetExtendDataInProject"}));
  EXPECT_EQ(win->ProgressBar1.Value(), 100);
  EXPECT_NE(win->Step1().Caption().find("Finished"), std::string::npos);
}

TEST_F(OptimizeStep, TheReplacedRecordingKeepsItsMode) {
  fs::permissions(modGlobal::MediaFile, fs::perms(0640));
  auto& lib = fakes::Lib();
  lib.positions = {0};
  lib.targetBytes = "the recording, compressed";
  ASSERT_TRUE(win->RunOptimizeStep());
  EXPECT_EQ(Media(), "the recording, compressed");
  EXPECT_EQ(fs::status(modGlobal::MediaFile).permissions() & fs::perms::mask, fs::perms(0640));
}

struct Failure {
  const char* name;
  int32_t start;
  std::deque<int32_t> positions;
  const char* targetBytes;
  int32_t verify;
  int32_t extend;
};

class OptimizeFailure : public OptimizeStep, public testing::WithParamInterface<Failure> {};

// A failed, empty or unverified result never takes the recording's place.
TEST_P(OptimizeFailure, RecordingStaysAsItWas) {
  const Failure& f = GetParam();
  auto& lib = fakes::Lib();
  lib.optimizeStart = f.start;
  lib.positions = f.positions;
  lib.targetBytes = f.targetBytes;
  lib.verify = f.verify;
  lib.extend = f.extend;
  auto& boxes = fakes::AnswerBoxes();
  EXPECT_FALSE(win->RunOptimizeStep());
  EXPECT_EQ(Media(), "the recording");
  EXPECT_FALSE(TargetLeft());
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(win->Step1().Caption().find("Failed"), std::string::npos) << win->Step1().Caption();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OptimizeFailure,
    testing::Values(Failure{"NotStarted", 0, {}, "", 1, 0},
                    Failure{"CannotOpen", 1, {0, -2}, "", 1, 0},
                    Failure{"OutOfMemory", 1, {0, -3}, "", 1, 0},
                    // The worker reports its end, but what it left is empty.
                    Failure{"NoTarget", 1, {0}, "", 1, 0},
                    Failure{"NotVerified", 1, {0}, "broken", 0, 0},
                    Failure{"ProjectNotStored", 1, {0}, "good", 1, -1}),
    [](const testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

TEST_F(OptimizeStep, FailedMoveIsReportedAndKeepsTheRecording) {
  auto& lib = fakes::Lib();
  lib.positions = {0};
  lib.targetBytes = "compressed";
  // A folder in the recording's place: nothing can be moved over it.
  fs::remove(modGlobal::MediaFile);
  fs::create_directories(modGlobal::MediaFile + "/in use");
  auto& boxes = fakes::AnswerBoxes();
  EXPECT_FALSE(win->RunOptimizeStep());
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Move File Error", 0), 0u) << boxes.texts[0];
  EXPECT_TRUE(fs::exists(modGlobal::MediaFile + "/in use"));
  EXPECT_NE(win->Step1().Caption().find("Failed"), std::string::npos);
}

TEST_F(OptimizeStep, AlreadyOptimisedSkipsTheWorker) {
  fakes::Lib().level = 9;
  EXPECT_TRUE(win->RunOptimizeStep());
  EXPECT_TRUE(fakes::Lib().calls.empty());
  EXPECT_EQ(win->ProgressBar1.Value(), 100);
}

TEST_F(OptimizeStep, CancelStopsTheWorkerAndKeepsTheRecording) {
  auto& lib = fakes::Lib();
  lib.positions = {1000, 2000, 3000};
  lib.targetBytes = "half";
  win->CancelRequested = true;
  EXPECT_FALSE(win->RunOptimizeStep());
  EXPECT_TRUE(lib.stopped);
  EXPECT_EQ(Media(), "the recording");
  EXPECT_NE(win->Step1().Caption().find("Cancelled"), std::string::npos);
}

TEST_F(OptimizeStep, NoDurationShowsNoPercentage) {
  auto& lib = fakes::Lib();
  lib.positions = {4000};
  lib.targetBytes = "compressed";
  win->MediaDuration = 0;
  EXPECT_TRUE(win->RunOptimizeStep());
  EXPECT_EQ(win->Step1().Caption().find('%'), std::string::npos);
}

TEST_F(OptimizeStep, ClosingRemovesTheWorkFolderAndTheCopy) {
  fs::create_directories(win->WorkFolder + "/prj");
  ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile + ".o", "left over"));
  win->Load();
  // The job starts from the window's timer; here it is not running yet, but
  // closing while it runs is refused with a message.
  auto& boxes = fakes::AnswerBoxes();
  EXPECT_FALSE(win->Unload(ui::UnloadMode::FormControlMenu));
  EXPECT_EQ(boxes.texts.size(), 1u);
  fakes::Lib().level = 9;
  while (!win->Ended()) ui::DoEvents();
  win->Unload();
  EXPECT_FALSE(fs::exists(win->WorkFolder));
  EXPECT_FALSE(TargetLeft());
  EXPECT_EQ(Media(), "the recording");
  EXPECT_EQ(win->steps2, 1);
}

TEST(ProjectJs, OneLineWithTheTextAsAStringLiteral) {
  EXPECT_EQ(ProjectJsText("<a>\r\n\t  <t>It's \\ x</t>  \r\n</a>\r\n"), "var projectXML = '<a><t>It\\'s \\\\ x</t></a>';");
  EXPECT_EQ(ProjectJsText("<a>\xE2\x80\xA8</a>"), "var projectXML = '<a>\\u2028</a>';");
}

}  // namespace
