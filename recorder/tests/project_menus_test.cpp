// The File menu and the save question: new and open through the start
// screen, Save As with its extension, its refusal of the open file and of a
// project open in another program, the move of an empty project and the
// copy of one with recordings.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "appbase/encoded_settings.h"
#include "appbase/project_lock.h"
#include "plat/base/file_io.h"
#include "recorder/bar_menu_tree.h"
#include "recorder/tests/bar_fixture.h"
#include "recording/options/frmProjectPath.h"
#include "tests/support/child_process.h"

namespace {

using bartest::Calls;
using editortest::Exists;

const char* kTexts =
    "<section name=\"frmMainBar\"><t name=\"msgIsSave\">Save?</t><t name=\"msgSaveAsCurrentProject\">Own file</t>"
    "<t name=\"msgSaveAsOverwrite\">Overwrite?</t><t name=\"mnuSetPath\">Set path</t><t name=\"mnuSave\">Save</t>"
    "<t name=\"mnuSaveAs\">Save as</t></section>";

class ProjectMenus : public bartest::BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    WriteResXml(kTexts);
  }
  // One index item, as after a recording.
  void Record() {
    modGlobal::CurrentProject().AddIndex("index 1", "0", "d", "", "", "", false, 0);
    bar_->SetToolbarStatus();
  }
  bool Shown(const std::string& text) const {
    return std::count(Calls().begin(), Calls().end(), "msg " + text) > 0;
  }
};

TEST_F(ProjectMenus, NewRefusesWhileRecordingAndOtherwiseMakesOneInTheDefaultFolder) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  modGlobal::IsRecording = true;
  bar_->mnuNewProject_Click();
  EXPECT_EQ(modGlobal::MediaFile, first);
  modGlobal::IsRecording = false;
  bar_->mnuNewProject_Click();
  EXPECT_NE(modGlobal::MediaFile, first);
  EXPECT_EQ(plat::FolderOf(modGlobal::MediaFile), dir_.path());
  EXPECT_TRUE(Exists(modGlobal::MediaFile));
  EXPECT_TRUE(modGlobal::bNewProject);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "LastOpenedProject", ""),
            modEncoder::EncodeText(modGlobal::MediaFile));
}

TEST_F(ProjectMenus, OpenGoesThroughTheStartScreen) {
  Open(dir_.File("first.qvm"));
  bar_->mnuOpenProject_Click();
  EXPECT_EQ(bartest::CallsAround(), (std::vector<std::string>{"form frmNewProject", "end frmNewProject"}));
  // Written also when the screen was closed without a choice.
  EXPECT_EQ(plat::SettingsStore::Read("configure", "LastOpenedProject", ""),
            modEncoder::EncodeText(dir_.File("first.qvm")));
}

TEST_F(ProjectMenus, SaveAsAppendsTheExtensionAndCopiesAProjectWithRecordings) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  Record();
  struct Case {
    std::string typed, saved;
  } cases[] = {{dir_.File("kept"), dir_.File("kept.qvm")}, {dir_.File("upper.QVM"), dir_.File("upper.QVM")}};
  for (const Case& c : cases) {
    savePath = c.typed;
    bar_->mnuSaveAs_Click();
    EXPECT_EQ(modGlobal::MediaFile, c.saved);
    EXPECT_TRUE(Exists(c.saved));
  }
  EXPECT_TRUE(Exists(first)) << "a project with recordings is copied";
  EXPECT_FALSE(modGlobal::bNewProject);
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "project", ""), dir_.File("upper.QVM"));
  // Saved: no more question when the bar closes, and the files stay.
  Calls().clear();
  ASSERT_TRUE(bar_->Unload());
  EXPECT_FALSE(Shown("Save?"));
  EXPECT_TRUE(Exists(first));
}

std::string FileText(const std::string& path) {
  std::string text;
  plat::ReadWholeFile(path, text);
  return text;
}

// Another program that has a project open until it is ended.
TEST_CHILD(save_as_target_holder) {
  ui::SetProgramTitle("Other Editor");
  if (modProjectLock::Take(args.at(0))) return 2;
  for (int i = 0; i < 600; ++i) ::usleep(100000);
  return 0;
}

TEST_F(ProjectMenus, SaveAsLeavesAProjectOpenInAnotherProgramAlone) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  Record();
  const std::string theirs = dir_.Write("theirs.qvm", "their project");
  testsupport::Child other;
  ASSERT_TRUE(other.Start("save_as_target_holder", {theirs}));
  const std::string named = std::to_string(other.pid()) + "\n";
  for (int i = 0; i < 500 && FileText(modProjectLock::LockFileOf(theirs)).rfind(named, 0) != 0; ++i) ::usleep(10000);
  Calls().clear();
  savePath = theirs;
  bar_->mnuSaveAs_Click();
  const bool named_holder = std::any_of(Calls().begin(), Calls().end(), [](const std::string& c) {
    return c.rfind("msg ", 0) == 0 && c.find("Other Editor (process ") != std::string::npos;
  });
  EXPECT_TRUE(named_holder);
  EXPECT_EQ(modGlobal::MediaFile, first);
  EXPECT_EQ(FileText(theirs), "their project");
  ::kill(other.pid(), SIGKILL);
}

TEST_F(ProjectMenus, SaveAsRefusesTheOpenProjectsOwnFile) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  Record();
  for (std::string typed : {first, dir_.File("first"), dir_.File("./first.qvm")}) {
    Calls().clear();
    savePath = typed;
    bar_->mnuSaveAs_Click();
    EXPECT_TRUE(Shown("Own file")) << typed;
    EXPECT_EQ(modGlobal::MediaFile, first);
    EXPECT_TRUE(Exists(first));
  }
  EXPECT_TRUE(modGlobal::bNewProject);
}

TEST_F(ProjectMenus, AnEmptyProjectIsMovedThroughThePathDialog) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  const std::string target = dir_.File("moved.qvm");
  const std::string folder = dir_.File("projects");
  ::mkdir(folder.c_str(), 0755);
  onForm = [&](ui::Form& f) {
    auto* d = dynamic_cast<recorder::frmProjectPath*>(&f);
    if (!d) return true;
    d->lCurProjectPath->SetCaption(target);
    d->lCurDefaultProjectFolder->SetCaption(folder);
    d->cmdSave_Click();
    return false;
  };
  bar_->mnuSaveAs_Click();
  EXPECT_EQ(modGlobal::MediaFile, target);
  EXPECT_TRUE(Exists(target));
  EXPECT_FALSE(Exists(first)) << "an empty project is moved";
  EXPECT_EQ(plat::SettingsStore::Read("configure", "defaultProjectPath", ""), folder);
}

TEST_F(ProjectMenus, TheSaveQuestionDecidesWhetherTheBarCloses) {
  struct Case {
    int answer;
    bool closes;
    const char* file;
  } cases[] = {{ui::vbCancel, false, "kept.qvm"}, {ui::vbNo, true, "declined.qvm"}};
  for (const Case& c : cases) {
    if (!bar_->IsLoaded()) bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
    Open(dir_.File(c.file));
    Record();
    answer = c.answer;
    EXPECT_EQ(bar_->Unload(), c.closes);
    EXPECT_TRUE(Shown("Save?"));
  }
}

TEST_F(ProjectMenus, SavedThroughTheQuestionAtCloseTheFirstFileGoes) {
  const std::string first = dir_.File("first.qvm");
  Open(first);
  ASSERT_EQ(modGlobal::CreatedProjectFile, first);
  Record();
  answer = ui::vbYes;
  savePath = dir_.File("chosen");
  ASSERT_TRUE(bar_->Unload());
  EXPECT_TRUE(Exists(dir_.File("chosen.qvm")));
  EXPECT_FALSE(Exists(first));
}

TEST_F(ProjectMenus, TheStatusShowsCountAndLengthAndTheMenusFollowTheIndex) {
  const std::string media = dir_.File("first.qvm");
  Open(media);
  recorder::BarMenuTree& m = bar_->Menus();
  bar_->SetToolbarStatus();
  EXPECT_EQ(bar_->lStatus.Caption(), " 0 / 0:00:00");
  EXPECT_EQ(m.mnuSaveAs.Caption(), "Set path");
  EXPECT_FALSE(m.mnuEdit.Enabled());
  EXPECT_FALSE(m.mnuPublish.Enabled());
  EXPECT_TRUE(m.mnuConfigure.Enabled());
  bartest::FakeCore::emptyProject = 0;
  struct Case {
    int ms;
    const char* shown;
  } cases[] = {{2500, " 1 / 0:00:02"}, {3500, " 1 / 0:00:04"}, {83000, " 1 / 0:01:23"}};
  Record();
  for (const Case& c : cases) {
    bartest::FakeCore::length = c.ms;
    bar_->SetToolbarStatus();
    EXPECT_EQ(bar_->lStatus.Caption(), c.shown) << c.ms;
  }
  EXPECT_EQ(m.mnuSaveAs.Caption(), "Save");
  EXPECT_TRUE(m.mnuEdit.Enabled());
  EXPECT_TRUE(m.mnuPublish.Enabled());
  for (ui::Menu* e : {&m.mnuYtUpload, &m.mnuUpload, &m.mnuCompress, &m.mnuMP4, &m.mnuWMV, &m.mnuAudio,
                      &m.mnuQuorvel7, &m.mnuScorm, &m.mnuZip, &m.mnuSplit})
    EXPECT_TRUE(e->Enabled()) << e->Caption();
  modGlobal::bNewProject = false;
  bar_->SetToolbarStatus();
  EXPECT_EQ(m.mnuSaveAs.Caption(), "Save as");
  // A remote-desktop exit entry leaves the menus as they are.
  m.mnuExit.SetCaption("Exit Remote Desktop");
  modGlobal::CurrentProject().RemoveIndex(-99);
  bar_->SetToolbarStatus();
  EXPECT_EQ(bar_->lStatus.Caption(), " 0 / 0:01:23");
  EXPECT_EQ(m.mnuSaveAs.Caption(), "Save as");
  EXPECT_TRUE(m.mnuEdit.Enabled());
}

}  // namespace
