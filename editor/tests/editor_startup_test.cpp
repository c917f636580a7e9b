#include "editor/program/basMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "appbase/common_text.h"
#include "appbase/project_index.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editor/program/frmEditor.h"
#include "editor/program/heartbeat.h"
#include "editor_fixture.h"
#include "media_builder.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

class EditorStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    modGlobal::AppIdentity.clear();
  }
  void TearDown() override {
    modGlobal::SetCommandLine("");
    if (!modGlobal::ProjectFolder.empty()) fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  std::string MakeQvm(const std::string& name) {
    const std::string path = projects_.File(name);
    // The project's duration is the recording's, so the opening asks nothing.
    EXPECT_TRUE(zqtest::Recording({}).WriteTo(path));
    const std::string duration = CTime::GetString(GetLength(path.c_str()), "ms");
    zqtest::MediaBuilder b = zqtest::Recording({});
    b.Extend(Zqp("8.0", Item("Welcome", "0"), duration), "c", "p");
    EXPECT_TRUE(b.WriteTo(path));
    return path;
  }
  static size_t WorkingFolders() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(plat::TempFolder()))
      n += e.path().filename().string().rfind("_zqproj_", 0) == 0;
    return n;
  }
  ProgramFolder program_;
  testsupport::TempDir projects_;
};

TEST_F(EditorStartupTest, TheWholeCommandLineIsThePathWithoutQuotes) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\"/home/u/My Lessons/a b.qvm\"", "/home/u/My Lessons/a b.qvm"},
      {"/home/u/My Lessons/a b.qvm", "/home/u/My Lessons/a b.qvm"},
      {"/x/a.qvm -d", "/x/a.qvm -d"},
      {"\"/x/\"a\".qvm\"", "/x/a.qvm"},
      {"a.qvm", std::nullopt},
      {"\"lesson\"", std::nullopt},
  };
  for (const auto& [line, path] : cases) EXPECT_EQ(basMain::ProjectPathOf(line), path) << line;
}

TEST_F(EditorStartupTest, ABareNameEndsSilentlyWithoutAWorkingFolder) {
  modGlobal::SetCommandLine("lesson.qvm");
  MessageCapture msgs;
  const size_t before = WorkingFolders();
  EXPECT_FALSE(basMain::Main());
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(WorkingFolders(), before);
  EXPECT_EQ(ui::ProgramTitle(), "Quorvel Editor");
}

TEST_F(EditorStartupTest, AMissingProjectIsReportedOnceAndEnds) {
  modGlobal::SetCommandLine(projects_.File("gone.qvm"));
  MessageCapture msgs;
  const size_t before = WorkingFolders();
  EXPECT_FALSE(basMain::Main());
  EXPECT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(WorkingFolders(), before);
}

TEST_F(EditorStartupTest, AProjectWithBlanksOpensInItsOwnWorkingFolderEachRun) {
  const std::string path = MakeQvm("my lesson.qvm");
  std::vector<std::string> folders;
  for (const std::string& line : {"\"" + path + "\"", path}) {
    modGlobal::SetCommandLine(line);
    MessageCapture msgs;
    ASSERT_TRUE(basMain::Main());
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(modGlobal::MediaFile, path);
    EXPECT_EQ(modGlobal::MediaFolder, projects_.path());
    EXPECT_TRUE(Exists(plat::PathJoin(modGlobal::ProjectFolder, "project.zqp")));
    folders.push_back(modGlobal::ProjectFolder);
    modGlobal::ProjectFolder.clear();
  }
  EXPECT_NE(folders[0], folders[1]);
  for (const std::string& f : folders) fs::remove_all(f);
}

TEST_F(EditorStartupTest, TheWindowShowsTheProjectAndClosingRemovesTheWorkingFolder) {
  modGlobal::SetCommandLine(MakeQvm("shown.qvm"));
  MessageCapture msgs;
  ASSERT_TRUE(basMain::Main());
  EXPECT_TRUE(msgs.shown.empty());
  const std::string work = modGlobal::ProjectFolder;
  {
    frmEditor f;
    const std::time_t shown = std::time(nullptr);
    f.Show();
    EXPECT_EQ(f.Caption(), modGlobal::MediaFile + " - Quorvel Editor");
    // The project is put into the window once the layout has run.
    for (int i = 0; i < 300 && !f.InitDone(); ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    ASSERT_TRUE(f.InitDone());
    ASSERT_EQ(f.Grid().Rows(), 1);
    EXPECT_EQ(f.Grid().GetTitle(1), "Welcome");
    EXPECT_EQ(f.ListView.item(0, 0)->text().toStdString(), "1. Welcome");
    // Written at loading and every 2 s since.
    const std::string beat = plat::SettingsStore::Read("configure", "touchTime", "");
    bool recent = false;
    for (std::time_t t = shown; t <= std::time(nullptr); ++t) recent = recent || beat == modEditorHeartbeat::HeartbeatText(t);
    EXPECT_TRUE(recent) << beat;
    EXPECT_TRUE(f.Unload());
  }
  EXPECT_FALSE(Exists(work));
  const std::string aged = plat::SettingsStore::Read("configure", "touchTime", "");
  EXPECT_EQ(aged, modEditorHeartbeat::HeartbeatText(std::time(nullptr) - 10));
}

bool WaitInit(frmEditor& f) {
  for (int i = 0; i < 300 && !f.InitDone(); ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  return f.InitDone();
}

// Closing after an edit asks; Cancel keeps everything, Yes keeps the window
// with its edits while saving cannot be made, No closes and removes the
// working folder without touching the project file.
TEST_F(EditorStartupTest, ClosingAfterAnEditAsksAndOnlyNoCloses) {
  const std::string path = MakeQvm("edited.qvm");
  modGlobal::SetCommandLine(path);
  {
    MessageCapture quiet;
    ASSERT_TRUE(basMain::Main());
  }
  const std::string work = modGlobal::ProjectFolder;
  frmEditor f;
  {
    MessageCapture quiet;
    f.Show();
    ASSERT_TRUE(WaitInit(f));
  }
  std::ifstream in(path, std::ios::binary);
  const std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closing untouched asks nothing.
  EXPECT_FALSE(f.Grid().CanUndo());
  f.Grid().SetTitle(1, "Renamed");
  ASSERT_TRUE(f.Grid().CanUndo());
  {
    MessageCapture msgs({ui::vbCancel});
    EXPECT_FALSE(f.Unload());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].buttons & 7, ui::vbYesNoCancel);
    EXPECT_EQ(msgs.shown[0].title, "Quorvel Editor");
  }
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(Exists(work));
  {
    MessageCapture msgs({ui::vbYes, ui::vbOK});
    EXPECT_FALSE(f.Unload());
    EXPECT_EQ(msgs.shown.size(), 2u) << "the save question, then why nothing was saved";
  }
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(Exists(work));
  EXPECT_EQ(f.Grid().GetTitle(1), "Renamed");
  {
    MessageCapture msgs({ui::vbNo});
    EXPECT_TRUE(f.Unload());
    EXPECT_EQ(msgs.shown.size(), 1u);
  }
  EXPECT_FALSE(Exists(work));
  std::ifstream again(path, std::ios::binary);
  const std::string closed((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(closed, opened);
}

TEST_F(EditorStartupTest, AnUntouchedProjectClosesWithoutAQuestion) {
  modGlobal::SetCommandLine(MakeQvm("untouched.qvm"));
  {
    MessageCapture quiet;
    ASSERT_TRUE(basMain::Main());
  }
  const std::string work = modGlobal::ProjectFolder;
  frmEditor f;
  {
    MessageCapture quiet;
    f.Show();
    ASSERT_TRUE(WaitInit(f));
  }
  MessageCapture msgs;
  EXPECT_TRUE(f.Unload());
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_FALSE(Exists(work));
}

TEST_F(EditorStartupTest, HeartbeatTextIsTheFixedLocalForm) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 3;
  tm.tm_min = 4;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  EXPECT_EQ(modEditorHeartbeat::HeartbeatText(std::mktime(&tm)), "2026-01-02 03:04:05");
}

}  // namespace
