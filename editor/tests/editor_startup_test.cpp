#include "shared/projects/basMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "appbase/common_text.h"
#include "appbase/media_zq.h"
#include "appbase/project_index.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editor/program/frmCursorSetting.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmImport.h"
#include "editor/program/frmInteIndex.h"
#include "editor/program/frmSetPos.h"
#include "editor_fixture.h"
#include "media_builder.h"
#include "shared/projects/heartbeat.h"
#include "shared/projects/media_commit.h"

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
      {"a.qvm", "a.qvm"},
      {"\"lesson\"", "lesson"},
      {"\"\"", std::nullopt},
  };
  for (const auto& [line, path] : cases) EXPECT_EQ(basMain::ProjectPathOf(line), path) << line;
}

// Started from a shell in the project's folder.
TEST_F(EditorStartupTest, APathWithoutAFolderIsTakenFromTheCurrentFolder) {
  const std::string path = MakeQvm("Lesson1.qvm");
  fs::create_directory(projects_.File("sub"));
  const fs::path home = fs::current_path();
  fs::current_path(projects_.path());
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{home};
  const std::pair<std::string, bool> cases[] = {
      {"Lesson1.qvm", true}, {"\"Lesson1.qvm\"", true}, {"sub/../Lesson1.qvm", true}, {"Lesson2.qvm", false}};
  for (const auto& [line, opens] : cases) {
    SCOPED_TRACE(line);
    modGlobal::SetCommandLine(line);
    MessageCapture msgs;
    const size_t before = WorkingFolders();
    ASSERT_EQ(basMain::Main(), opens);
    if (opens) {
      EXPECT_TRUE(msgs.shown.empty());
      EXPECT_TRUE(fs::equivalent(modGlobal::MediaFile, path)) << modGlobal::MediaFile;
      EXPECT_EQ(modGlobal::MediaFile[0], '/') << "the working directory may change: the path is kept whole";
      EXPECT_TRUE(fs::equivalent(modGlobal::MediaFolder, projects_.path()));
      EXPECT_TRUE(Exists(plat::PathJoin(modGlobal::ProjectFolder, "project.zqp")));
      fs::remove_all(modGlobal::ProjectFolder);
      modGlobal::ProjectFolder.clear();
    } else {
      // Never a silent end: the opening says why.
      EXPECT_EQ(msgs.shown.size(), 1u);
      EXPECT_EQ(WorkingFolders(), before);
    }
  }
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
    frmEditor f(appbase::ProjectSession::Program());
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
// with its edits when the save fails, No closes and removes the working
// folder without touching the project file.
TEST_F(EditorStartupTest, ClosingAfterAnEditAsksAndOnlyNoCloses) {
  const std::string path = MakeQvm("edited.qvm");
  modGlobal::SetCommandLine(path);
  {
    MessageCapture quiet;
    ASSERT_TRUE(basMain::Main());
  }
  const std::string work = modGlobal::ProjectFolder;
  frmEditor f(appbase::ProjectSession::Program());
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
    // The cursor picture cannot be read: the project data cannot be embedded.
    const std::string cursor = work + "/icons/cursor.gif";
    fs::remove(cursor);
    fs::create_directories(cursor);
    MessageCapture msgs({ui::vbYes, ui::vbOK});
    EXPECT_FALSE(f.Unload());
    EXPECT_EQ(msgs.shown.size(), 2u) << "the save question, then why nothing was saved";
    fs::remove(cursor);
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
  frmEditor f(appbase::ProjectSession::Program());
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

// Recordings of three rows on their key frames (0, 128, 256 of 384 ms), in
// a program folder that has the editing control.
class WindowSaveTest : public EditorStartupTest {
 protected:
  void SetUp() override {
    EditorStartupTest::SetUp();
    ::symlink(BRV_BIN_DIR "/libzqEditorLib.so", program_.dir().File("libzqEditorLib.so").c_str());
  }
  std::string MakeThreeRows(const std::string& name, const std::string& pages = "") {
    const std::string path = projects_.File(name);
    const std::string items = Item("One", "0") + Item("Two", "128") + Item("Three", "256") + pages;
    zqtest::MediaBuilder b = zqtest::Recording({});
    b.Extend(Zqp("8.0", items, "00:00.384"), "c", "p");
    EXPECT_TRUE(b.WriteTo(path));
    return path;
  }
  // Opens path in a window and runs edit on it with its messages answered.
  void OpenAnd(const std::string& path, const std::function<void(frmEditor&)>& edit) {
    modGlobal::SetCommandLine(path);
    {
      MessageCapture quiet;
      ASSERT_TRUE(basMain::Main());
    }
    frmEditor f(appbase::ProjectSession::Program());
    MessageCapture quiet;
    f.Show();
    ASSERT_TRUE(WaitInit(f));
    edit(f);
    modMediaZq::ResetKeyFrameList();
    EXPECT_TRUE(f.Unload());
  }
  static std::vector<std::string> Rows(frmEditor& f) {
    std::vector<std::string> out;
    for (int r = 1; r <= f.Grid().Rows(); ++r) out.push_back(f.Grid().GetTitle(r) + "@" + f.Grid().GetPos(r));
    return out;
  }
};

TEST_F(WindowSaveTest, DeletingTheFirstRowRebuildsTheMediaFromZero) {
  const std::string path = MakeThreeRows("three.qvm");
  OpenAnd(path, [](frmEditor& f) {
    ASSERT_EQ(f.Grid().Rows(), 3);
    f.Grid().SelectedRow(1);
    ASSERT_TRUE(f.Grid().Delete(1));
    f.Grid().SetTitle(1, "Second");
    f.Save_Click();
    EXPECT_FALSE(f.Grid().CanUndo()) << "the history starts again after a save";
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"Second@0", "Three@128"}));
  });
  EXPECT_EQ(verifyWholeZqFile(path.c_str()), 1);
  EXPECT_NEAR(GetLength(path.c_str()), 256, 64);
  for (const auto& e : fs::directory_iterator(projects_.path()))
    EXPECT_FALSE(mediaCommit::IsCommitLeftover(path, e.path().filename().string())) << e.path();
  OpenAnd(path, [](frmEditor& f) { EXPECT_EQ(Rows(f), (std::vector<std::string>{"Second@0", "Three@128"})); });
}

TEST_F(WindowSaveTest, ARetitleAloneRewritesOnlyTheProjectData) {
  const std::string path = MakeThreeRows("retitle.qvm");
  const int32_t length = GetLength(path.c_str());
  OpenAnd(path, [](frmEditor& f) {
    f.Grid().SetTitle(2, "Middle");
    f.Save_Click();
  });
  EXPECT_EQ(GetLength(path.c_str()), length);
  OpenAnd(path, [](frmEditor& f) { EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Middle@128", "Three@256"})); });
}

TEST_F(WindowSaveTest, PageFoldersGoBesideTheProjectAndComeBackOnOpening) {
  const std::string path = MakeThreeRows("pages.qvm", Item("Notes", "-1").replace(0, 6, "<item><url>html9/index.html</url>"));
  fs::create_directories(path + ".pages/html9");
  std::ofstream(path + ".pages/html9/index.html") << "notes";
  OpenAnd(path, [](frmEditor& f) {
    EXPECT_TRUE(fs::exists(modGlobal::ProjectFolder + "/html9/index.html"));
    f.Grid().SelectedRow(1);
    ASSERT_TRUE(f.Grid().Delete(1));
    f.Save_Click();
  });
  EXPECT_EQ(zqtest::ReadFileBytes(path + ".pages/html9/index.html"), "notes");
  OpenAnd(path, [](frmEditor& f) {
    ASSERT_EQ(f.Grid().Rows(), 3);
    EXPECT_EQ(f.Grid().GetUrl(3), "html9/index.html");
    EXPECT_TRUE(fs::exists(modGlobal::ProjectFolder + "/html9/index.html"));
  });
}

TEST_F(WindowSaveTest, YesAtClosingSavesAndCloses) {
  const std::string path = MakeThreeRows("closing.qvm");
  modGlobal::SetCommandLine(path);
  {
    MessageCapture quiet;
    ASSERT_TRUE(basMain::Main());
  }
  {
    frmEditor f(appbase::ProjectSession::Program());
    MessageCapture quiet;
    f.Show();
    ASSERT_TRUE(WaitInit(f));
    f.Grid().SetTitle(3, "Last");
    MessageCapture msgs({ui::vbYes});
    EXPECT_TRUE(f.Unload());
    EXPECT_EQ(msgs.shown.size(), 1u);
  }
  OpenAnd(path, [](frmEditor& f) { EXPECT_EQ(f.Grid().GetTitle(3), "Last"); });
}

// A row command while a title is being typed takes the title to its own row
// first: the toolbar does not take the focus from the title editor.
TEST_F(WindowSaveTest, ATitleBeingTypedStaysWithItsRowWhenTheRowIsDeleted) {
  const std::string path = MakeThreeRows("typing.qvm");
  OpenAnd(path, [](frmEditor& f) {
    f.Grid().SelectedRow(1);
    f.Edit_Click();
    f.txtEdit.setText("Typed");
    f.Toolbar1.OnButtonClick("Delete");
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"Two@128", "Three@256"}));
    f.Undo_Click();
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"Typed@0", "Two@128", "Three@256"}));
    f.Undo_Click();
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Two@128", "Three@256"}));
  });
}

// Topics 1 and 3 of another project go behind row 1: later rows start later
// by the imported length, one Undo takes them all back, and a save keeps them.
TEST_F(WindowSaveTest, ImportedTopicsGoBehindTheSelectedRowAsOneUndoStep) {
  const std::string path = MakeThreeRows("host.qvm");
  const std::string other = MakeThreeRows("guest.qvm");
  std::vector<std::string> shownTexts;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    a.result = ui::vbOK;
    if (r.kind == ui::DialogKind::OpenFile) a.path = other;
    if (r.kind == ui::DialogKind::MessageBox) shownTexts.push_back(r.text);
    if (r.kind == ui::DialogKind::ModalForm) {
      if (auto* topics = dynamic_cast<frmImport*>(r.form)) {
        topics->List.selectRow(0);
        topics->List.selectRow(2);
        EXPECT_NE(topics->lInfo.Caption().find("2"), std::string::npos) << topics->lInfo.Caption();
        topics->cmdImport.click();
      }
    }
    return a;
  });
  modGlobal::SetCommandLine(path);
  ASSERT_TRUE(basMain::Main());
  {
    frmEditor f(appbase::ProjectSession::Program());
    f.Show();
    ASSERT_TRUE(WaitInit(f));
    f.Grid().SelectedRow(1);
    f.Import_Click();
    const std::vector<std::string> imported{"One@0", "One@128", "Three@256", "Two@384", "Three@512"};
    EXPECT_EQ(Rows(f), imported) << (shownTexts.empty() ? "" : shownTexts.back());
    EXPECT_NEAR(GetLength(path.c_str()), 640, 64);
    EXPECT_TRUE(f.ImportNotSaved());
    f.Undo_Click();
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Two@128", "Three@256"}));
    f.Redo_Click();
    EXPECT_EQ(Rows(f), imported);
    f.Save_Click();
    EXPECT_FALSE(f.ImportNotSaved()) << "the save drops the import's backups";
    EXPECT_TRUE(f.Unload());
  }
  ui::SetDialogScript({});
  EXPECT_EQ(verifyWholeZqFile(path.c_str()), 1);
  OpenAnd(path, [](frmEditor& f) {
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "One@128", "Three@256", "Two@384", "Three@512"}));
  });
}

// Closing without saving undoes the import.
TEST_F(WindowSaveTest, ClosingWithoutSavingPutsTheOldRecordingBack) {
  const std::string path = MakeThreeRows("undo-import.qvm");
  const std::string other = MakeThreeRows("guest2.qvm");
  std::string before;
  std::vector<std::string> said;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    a.result = r.kind == ui::DialogKind::MessageBox && (r.buttons & 7) == ui::vbYesNoCancel ? ui::vbNo : ui::vbOK;
    if (r.kind == ui::DialogKind::MessageBox) said.push_back(r.text);
    if (r.kind == ui::DialogKind::OpenFile) a.path = other;
    if (r.kind == ui::DialogKind::ModalForm)
      if (auto* topics = dynamic_cast<frmImport*>(r.form)) {
        topics->List.selectRow(1);
        topics->cmdImport.click();
      }
    return a;
  });
  modGlobal::SetCommandLine(path);
  ASSERT_TRUE(basMain::Main());
  {
    frmEditor f(appbase::ProjectSession::Program());
    f.Show();
    ASSERT_TRUE(WaitInit(f));
    // As opened (the opening embeds the project data once more).
    before = zqtest::ReadFileBytes(path);
    f.ListView.selectRow(2);
    // The row change seeks; commands wait for its end.
    for (int i = 0; i < 1000 && modEditorState::bSeeking; ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    f.Import_Click();
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Two@128", "Three@256", "Two@384"}))
        << (said.empty() ? "" : said.back());
    EXPECT_NE(zqtest::ReadFileBytes(path).size(), before.size());
    EXPECT_TRUE(f.Unload());
  }
  ui::SetDialogScript({});
  EXPECT_TRUE(zqtest::ReadFileBytes(path) == before) << "the import was not undone";
  EXPECT_FALSE(Exists(path + ".__"));
}

// What an import killed after each of its file-changing steps leaves
// beside the project: the next opening finds the old project, whole.
TEST_F(WindowSaveTest, AnImportKilledAfterAnyStepOpensAsTheOldProject) {
  struct State {
    const char* what;
    bool marker, mediaBackup, projectBackup, newMedia;
  };
  const State states[] = {
      {"marker made", true, false, false, false},
      {"recording kept under a second name", true, true, false, false},
      {"project file kept", true, true, true, false},
      {"new recording in place", true, true, true, true},
      {"marker removed", false, true, true, true},
  };
  for (const State& st : states) {
    const std::string path = MakeThreeRows(std::string("killed-") + std::to_string(&st - states) + ".qvm");
    const int32_t oldLength = GetLength(path.c_str());
    if (st.marker) std::ofstream(path + ".move") << "";
    if (st.mediaBackup) {
      ASSERT_EQ(::link(path.c_str(), (path + ".__").c_str()), 0);
    }
    if (st.projectBackup)
      std::ofstream(path + ".zqp.__") << Zqp("8.0", Item("One", "0") + Item("Two", "128") + Item("Three", "256"),
                                             "00:00.384");
    if (st.newMedia) {
      // A longer recording with five rows, renamed into place as the import does.
      zqtest::RecordingLayout shape;
      shape.keyFrames = 5;
      zqtest::MediaBuilder b = zqtest::Recording(shape);
      b.Extend(Zqp("8.0", Item("One", "0") + Item("X", "128") + Item("Y", "256") + Item("Two", "384") +
                              Item("Three", "512"), "00:00.640"),
               "c", "p");
      ASSERT_TRUE(b.WriteTo(path + ".tmp"));
      ASSERT_EQ(std::rename((path + ".tmp").c_str(), path.c_str()), 0);
    }
    OpenAnd(path, [&](frmEditor& f) {
      EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Two@128", "Three@256"})) << st.what;
    });
    EXPECT_EQ(GetLength(path.c_str()), oldLength) << st.what;
    EXPECT_EQ(verifyWholeZqFile(path.c_str()), 1) << st.what;
    EXPECT_FALSE(Exists(path + ".move")) << st.what;
    EXPECT_FALSE(Exists(path + ".__")) << st.what;
  }
}

// The collected points dialog over a project with three points: a filter,
// a delete and its restore, and an import of two points as one undo step.
TEST_F(WindowSaveTest, CollectedPointsAreFilteredDeletedRestoredAndImported) {
  const std::string path = projects_.File("points.qvm");
  zqtest::RecordingLayout shape;
  shape.keyFrames = 10;
  shape.msPerKeyFrame = 1024;
  {
    zqtest::MediaBuilder b = zqtest::Recording(shape);
    ASSERT_TRUE(b.WriteTo(path));
  }
  const std::string duration = CTime::GetString(GetLength(path.c_str()), "ms");
  zqtest::MediaBuilder b = zqtest::Recording(shape);
  b.Extend(Zqp("8.0", Item("One", "0") + Item("Two", "5120"), duration), "c", "p",
           std::string("ver=1.0\nlastFinalPos=0\n1024,alpha\n3072,beta talk\n6144,gamma\n"));
  ASSERT_TRUE(b.WriteTo(path));
  OpenAnd(path, [](frmEditor& f) {
    ASSERT_EQ(f.InteList().Count(), 3);
    EXPECT_TRUE(f.lImportInteIndex.isVisible());
    f.lImportInteIndex_Click();
    frmInteIndex* d = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* i = dynamic_cast<frmInteIndex*>(w); i && i->IsLoaded()) d = i;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(f.bInteIndexMode);
    EXPECT_EQ(d->Grid.rowCount(), 3);
    // A keyword filter, applied by Enter; then no filter again.
    d->txtKeywords.SetText("talk");
    EXPECT_TRUE(d->lPressEnter.isEnabled());
    d->ApplySift();
    EXPECT_EQ(d->Grid.rowCount(), 1);
    d->txtKeywords.SetText("nothing like it");
    d->ApplySift();
    EXPECT_EQ(d->Grid.rowCount(), 0);
    EXPECT_FALSE(d->lNoItemFound.isHidden()) << "a filter that leaves nothing says so";
    d->txtKeywords.SetText("");
    d->ApplySift();
    ASSERT_EQ(d->Grid.rowCount(), 3);
    // Delete rows 1 and 3 in one step; Restore brings both back.
    d->Grid.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
    d->Grid.setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 2), true);
    d->cmdDelete_Click();
    EXPECT_EQ(d->Grid.rowCount(), 1);
    EXPECT_EQ(f.InteList().DelCount(), 2);
    d->cmdRestore_Click();
    EXPECT_EQ(d->Grid.rowCount(), 3);
    EXPECT_EQ(f.InteList().DelCount(), 0);
    EXPECT_FALSE(d->cmdRestore.isEnabled());
    // Import rows 1 and 3.
    d->Grid.clearSelection();
    d->Grid.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
    d->Grid.setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 2), true);
    for (int i = 0; i < 1000 && modEditorState::bSeeking; ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    d->cmdImport_Click();
    EXPECT_FALSE(f.bInteIndexMode);
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "alpha@1536", "Two@5120", "gamma@6656"}));
    EXPECT_EQ(f.Grid().GetEnd(1), "1536") << "the row before a new one ends where it starts";
    f.Undo_Click();
    EXPECT_EQ(Rows(f), (std::vector<std::string>{"One@0", "Two@5120"})) << "one Undo takes the import back";
  });
}

TEST_F(WindowSaveTest, ThePositionTextOpensTheSetTimeDialogWhichSeeksInsideTheRow) {
  const std::string path = projects_.File("settime.qvm");
  zqtest::RecordingLayout shape;
  shape.keyFrames = 10;
  shape.msPerKeyFrame = 1024;
  {
    zqtest::MediaBuilder b = zqtest::Recording(shape);
    ASSERT_TRUE(b.WriteTo(path));
  }
  const std::string duration = CTime::GetString(GetLength(path.c_str()), "ms");
  zqtest::MediaBuilder b = zqtest::Recording(shape);
  b.Extend(Zqp("8.0", Item("One", "0") + Item("Two", "5120"), duration), "c", "p");
  ASSERT_TRUE(b.WriteTo(path));
  OpenAnd(path, [](frmEditor& f) {
    auto settle = [] {
      for (int i = 0; i < 1000 && modEditorState::bSeeking; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
      }
    };
    settle();
    f.LoadSlide(2);
    settle();
    ASSERT_EQ(f.Grid().CurrIndex, 2);
    ASSERT_TRUE(f.lPlayInfo.OnClick);
    f.lPlayInfo.OnClick();
    frmSetPos* d = f.SetPosDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsLoaded());
    // This window runs without a player control: the player's position
    // reads as 0, before the row, and the seek is only recorded.
    std::vector<int32_t> seeks;
    d->host.zqSeekTo = [&](int32_t p) { seeks.push_back(p); };
    d->host.PlayerPos = [] { return 5120 + 1000; };
    d->ResetTxtTime();
    EXPECT_EQ(d->txtTime[2]->text().toStdString(), "01") << "the offset is counted from the row's start";
    d->txtTime[2]->setText("02");
    d->txtTime[3]->setText("5");
    d->cmdSet_Click();
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], editorRules::RoundUp64(5120 + 2500));
    EXPECT_EQ(f.Grid().GetIndex(seeks[0]), 2);
    EXPECT_TRUE(d->IsLoaded()) << "the dialog stays open after a jump";
    f.LoadSlide(1);
    EXPECT_FALSE(d->IsLoaded()) << "loading another row closes it";
  });
}

TEST_F(WindowSaveTest, TheCursorDialogFollowsTheOptionAndAChosenPictureIsSavedWithTheProject) {
  const std::string path = MakeThreeRows("cursor.qvm");
  const std::string gif = projects_.File("mine.gif");
  std::ofstream(gif) << "GIF89a-chosen";
  OpenAnd(path, [&](frmEditor& f) {
    bool seen = false;
    QTimer::singleShot(50, &f, [&] {
      frmCursorSetting* d = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<frmCursorSetting*>(w); c && c->IsLoaded()) d = c;
      ASSERT_NE(d, nullptr);
      seen = true;
      if (d->chkDefaultCursor.Value() != 1) d->chkDefaultCursor.click();
      EXPECT_EQ(f.chkDefaultCursor.Value(), 1) << "the dialog's box is the window's box";
      EXPECT_TRUE(d->btnChangeCursorPic.isEnabled());
      EXPECT_TRUE(d->btnResetCursorPic.isEnabled());
      d->chkDefaultCursor.click();
      EXPECT_EQ(f.chkDefaultCursor.Value(), 0);
      EXPECT_FALSE(d->btnChangeCursorPic.isEnabled()) << "no picture for the recorded cursor";
      EXPECT_FALSE(d->btnResetCursorPic.isEnabled());
      d->chkDefaultCursor.click();
      d->btnResetCursorPic.click();
      EXPECT_EQ(f.ChosenCursorPicture(), frmEditor::DefaultCursorPicture());
      d->Unload(ui::UnloadMode::FormControlMenu);
    });
    f.lCursorSetting_Click();
    EXPECT_TRUE(seen);
    f.SetCursorPicture(gif + ".missing");
    EXPECT_EQ(f.ChosenCursorPicture(), frmEditor::DefaultCursorPicture()) << "a missing picture changes nothing";
    f.SetCursorPicture(gif);
    EXPECT_EQ(zqtest::ReadFileBytes(modGlobal::ProjectFolder + "/tmpCursorPic.gif"), "GIF89a-chosen");
    f.Save_Click();
    EXPECT_TRUE(f.ChosenCursorPicture().empty());
    EXPECT_FALSE(fs::exists(modGlobal::ProjectFolder + "/tmpCursorPic.gif"));
  });
  EXPECT_EQ(verifyWholeZqFile(path.c_str()), 1);
  OpenAnd(path, [](frmEditor& f) {
    EXPECT_EQ(zqtest::ReadFileBytes(modGlobal::ProjectFolder + "/icons/cursor.gif"), "GIF89a-chosen");
    EXPECT_EQ(f.chkDefaultCursor.Value(), 1) << "the picture's cursor option was saved";
  });
}

}  // namespace
