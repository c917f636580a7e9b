#include "export/frmMp3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

class Mp3Dialog : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    boxes = &fakes::AnswerBoxes();
    fakes::InstallEditor();
    fakes::FakeEditor::makePieces = true;
    dir = fs::temp_directory_path() / ("mp3-dialog-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, "the recording"));
    auto& items = modGlobal::CurrentProject().IndexItem;
    items.clear();
    for (const auto& [title, pos] : {std::pair{"Intro", "0"}, {"Body: part 1", "4000"}, {"End", "8000"}}) {
      CIndexItem it;
      it.title = title;
      it.pos = pos;
      items.push_back(it);
    }
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::string Out() { return modGlobal::MediaFile + ".mp3"; }
  fakes::Boxes* boxes = nullptr;
  fs::path dir;
};

TEST_F(Mp3Dialog, OneMp3PerItemAndNothingElseLeft) {
  frmMp3 f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1_Timer();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Out())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1_Intro.mp3", "2_index_2.mp3", "3_End.mp3"}));
  EXPECT_EQ(boxes->texts, (std::vector<std::string>{"Export MP3 Audio ... Finished"}));
}

TEST_F(Mp3Dialog, FailuresEndTheJobAndDeleteTheFolder) {
  struct Case {
    const char* name;
    void (*arrange)();
  };
  const Case cases[] = {
      {"a piece's export fails",
       [] {
         fakes::Lib().mp3Times = {100, -2};
       }},
      {"a piece's export does not start", [] { fakes::Lib().mp3Start = 0; }},
      {"the split makes no pieces", [] { fakes::FakeEditor::makePieces = false; }},
      {"the recording is damaged", [] { fakes::Lib().verifyMedia = 0; }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange();
    {
      frmMp3 f(appbase::ProjectSession::Program());
      f.Load();
      f.Timer1_Timer();
      EXPECT_TRUE(f.Ended()) << c.name;
      EXPECT_EQ(boxes->texts.size(), 1u) << c.name;
      EXPECT_FALSE(fs::exists(Out())) << c.name;
    }
    TearDown();
  }
}

TEST_F(Mp3Dialog, ASplitThatEndsWithoutItsEventIsNotWaitedForEver) {
  fakes::FakeEditor::fireEvent = false;
  frmMp3 f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1_Timer();
  EXPECT_EQ(boxes->texts, (std::vector<std::string>{"Export MP3 Audio ... Finished"}));
}

TEST_F(Mp3Dialog, ClosingWhileItWorksIsRefused) {
  frmMp3 f(appbase::ProjectSession::Program());
  f.Load();
  EXPECT_FALSE(f.Unload());
  EXPECT_EQ(boxes->texts.size(), 1u);
}

}  // namespace
