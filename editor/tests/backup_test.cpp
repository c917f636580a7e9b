#include "shared/projects/project_backups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "media_builder.h"
#include "shared/projects/project_folders.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

constexpr char kRestoreText[] =
    "Editor failed to shut down correctly last time. The files will be restored to the most recent save point.";

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    modGlobal::ProjectFolder = modGlobal::NewWorkingFolder();
    modGlobal::MediaFile = media_.File("lecture.qvm");
    modGlobal::MediaFolder = media_.path();
    zqtest::WriteFileBytes(Working("project.zqp"), "zqp after");
  }
  void TearDown() override {
    fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  std::string Working(const std::string& n) { return plat::PathJoin(modGlobal::ProjectFolder, n); }
  static std::string Read(const std::string& p) { return Exists(p) ? zqtest::ReadFileBytes(p) : "(none)"; }

  ProgramFolder program_;
  testsupport::TempDir media_;
};

TEST_F(BackupTest, RestoreTable) {
  struct Case {
    const char* name;
    bool beside;        // backups beside the media file, else in the working folder
    bool mediaPresent;
    bool backups;
    bool moveMarker;
    std::vector<std::string> messages;
    std::string media, zqp;  // afterwards
  };
  const Case cases[] = {
      {"crash after a save, beside the media", true, true, true, false, {kRestoreText}, "media before", "zqp before"},
      {"working folder opened again", false, true, true, false, {kRestoreText}, "media before", "zqp before"},
      {"import stopped while moving", true, false, true, true, {"Move file error during import!"}, "media before",
       "zqp before"},
      {"move marker, nothing to restore", true, true, false, true, {"Move file error during import!"}, "media after",
       "zqp after"},
      {"nothing left behind", true, true, false, false, {}, "media after", "zqp after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modInit::BackupFiles b = c.beside ? modInit::BesideMediaBackups() : modInit::WorkingFolderBackups();
    zqtest::WriteFileBytes(Working("project.zqp"), "zqp after");
    if (c.mediaPresent) zqtest::WriteFileBytes(modGlobal::MediaFile, "media after");
    else fs::remove(modGlobal::MediaFile);
    if (c.backups) {
      zqtest::WriteFileBytes(b.media, "media before");
      zqtest::WriteFileBytes(b.project, "zqp before");
    }
    if (c.moveMarker) zqtest::WriteFileBytes(modInit::MoveMarkerFile(), "");

    MessageCapture msgs;
    modInit::RestoreBackup();
    std::vector<std::string> texts;
    for (auto& m : msgs.shown) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
    EXPECT_EQ(Read(modGlobal::MediaFile), c.media);
    EXPECT_EQ(Read(Working("project.zqp")), c.zqp);
    EXPECT_FALSE(Exists(b.media));
    EXPECT_FALSE(Exists(b.project));
    EXPECT_FALSE(Exists(modInit::MoveMarkerFile()));
  }
}

TEST_F(BackupTest, RestoredMediaWithoutProjectBackupBringsItsOwnProjectFile) {
  zqtest::MediaBuilder b = zqtest::Recording({});
  b.Extend(Zqp("8.0", Item("Saved", "0")), "c", "p");
  ASSERT_TRUE(b.WriteTo(modInit::BesideMediaBackups().media));
  zqtest::WriteFileBytes(modGlobal::MediaFile, "half-written media");
  MessageCapture msgs;
  modInit::RestoreBackup();
  EXPECT_NE(Read(Working("project.zqp")).find("Saved"), std::string::npos);
  EXPECT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(modGlobal::MediaFile)), "");
}

}  // namespace
