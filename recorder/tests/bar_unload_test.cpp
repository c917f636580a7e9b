// What the bar's unload removes: only a project this run made and never
// recorded into, and only a working folder under the program's own root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "appbase/globals.h"
#include "editor/tests/editor_fixture.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"

namespace fs = std::filesystem;

namespace {

class BarUnload : public ::testing::Test {
 protected:
  void SetUp() override {
    editortest::PrivateUserFolders();
    editortest::ResetGlobals();
    modGlobal::AppIdentity = "Quorvel";
    modGlobal::CreatedProjectFile.clear();
    ui::SetDialogScript([](const ui::DialogRequest&) { return ui::DialogAnswer{ui::vbOK, ""}; });
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
  }
  void TearDown() override {
    bar_.reset();
    ui::SetDialogScript({});
  }
  void Open(const std::string& path) {
    frmNewProject start;
    start.openProj(path, false);
    ASSERT_TRUE(bar_->IsLoaded());
  }

  editortest::ProgramFolder program_;
  testsupport::TempDir dir_;
  std::unique_ptr<recorder::frmMainBar> bar_;
};

TEST_F(BarUnload, ANewEmptyProjectOfThisRunGoesWithItsWorkingFolder) {
  const std::string media = dir_.File("new.qvm");
  Open(media);
  ASSERT_TRUE(editortest::Exists(media));
  EXPECT_NE(plat::SettingsStore::Read("tokens\\Brivanta", "touchtime", "0"), "0") << "the heartbeat runs";
  const std::string folder = modGlobal::ProjectFolder;
  ASSERT_TRUE(editortest::Exists(folder));
  ASSERT_TRUE(bar_->Unload());
  EXPECT_FALSE(editortest::Exists(media));
  EXPECT_FALSE(editortest::Exists(folder));
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "touchtime", ""), "0");
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "project", "x"), "");
}

// An existing project without index items is the user's file: it stays.
TEST_F(BarUnload, AnExistingProjectWithoutItemsStays) {
  const std::string media = dir_.File("old.qvm");
  Open(media);
  // As if an earlier run had made it.
  modGlobal::CreatedProjectFile.clear();
  ASSERT_TRUE(bar_->Unload());
  ASSERT_TRUE(editortest::Exists(media));
  bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
  Open(media);
  EXPECT_FALSE(modGlobal::bNewProject);
  ASSERT_TRUE(bar_->Unload());
  EXPECT_TRUE(editortest::Exists(media));
}

TEST_F(BarUnload, AWorkingFolderOutsideTheRootIsLeftAlone) {
  const std::string media = dir_.File("kept.qvm");
  Open(media);
  const std::string foreign = dir_.File("user-folder");
  fs::create_directories(foreign);
  dir_.Write("user-folder/notes.txt", "mine");
  modGlobal::ProjectFolder = foreign;
  ASSERT_TRUE(bar_->Unload());
  EXPECT_TRUE(editortest::Exists(foreign + "/notes.txt"));
}

}  // namespace
