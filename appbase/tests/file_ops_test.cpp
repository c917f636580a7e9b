#include "appbase/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/globals.h"
#include "appbase/project_helpers.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

TEST(FileOps, MoveRenamesOverTheTarget) {
  testsupport::TempDir dir;
  dir.Write("src.zq", "new");
  dir.Write("dst.zq", "old");
  ::chmod(dir.File("dst.zq").c_str(), 0444);
  MessageCapture msgs;
  EXPECT_TRUE(modGlobal::MoveFileTo(dir.File("src.zq"), dir.File("dst.zq"), false));
  EXPECT_EQ(dir.Read("dst.zq"), "new");
  EXPECT_FALSE(fs::exists(dir.File("src.zq")));

  EXPECT_FALSE(modGlobal::MoveFileTo(dir.File("gone.zq"), dir.File("dst.zq"), false));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Move File Error: The source file " + dir.File("gone.zq") + " does not exist");
  EXPECT_FALSE(modGlobal::MoveFileTo(dir.File("gone.zq"), dir.File("dst.zq"), true));
  EXPECT_EQ(msgs.shown.size(), 1u);

  // A failed move keeps the target.
  dir.Write("src2.zq", "x");
  EXPECT_FALSE(modGlobal::MoveFileTo(dir.File("src2.zq"), dir.File("nofolder/dst.zq"), false));
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_EQ(msgs.shown[1].text.rfind("Move File Error: ", 0), 0u);
  EXPECT_EQ(dir.Read("dst.zq"), "new");
}

TEST(FileOps, CopyRemoveRecreate) {
  testsupport::TempDir dir;
  dir.Write("a.txt", "payload");
  dir.Write("b.txt", "old");
  ::chmod(dir.File("b.txt").c_str(), 0444);
  EXPECT_TRUE(modGlobal::CopyFileTo(dir.File("a.txt"), dir.File("b.txt")));
  EXPECT_EQ(dir.Read("b.txt"), "payload");
  EXPECT_FALSE(modGlobal::CopyFileTo(dir.File("none.txt"), dir.File("c.txt")));
  EXPECT_FALSE(fs::exists(dir.File("c.txt")));

  EXPECT_TRUE(modGlobal::RemoveFile(dir.File("b.txt")));
  EXPECT_FALSE(fs::exists(dir.File("b.txt")));
  EXPECT_TRUE(modGlobal::RemoveFile(dir.File("b.txt")));

  fs::create_directories(dir.File("f/sub"));
  dir.Write("f/sub/x", "1");
  EXPECT_EQ(modGlobal::RecreateFolder(dir.File("f")), 0);
  EXPECT_TRUE(fs::is_directory(dir.File("f")));
  EXPECT_TRUE(fs::is_empty(dir.File("f")));
  EXPECT_EQ(modGlobal::RecreateFolder(dir.File("missing/child")), 1);
  EXPECT_FALSE(fs::exists(dir.File("missing")));
  EXPECT_TRUE(modGlobal::RemoveFolder(dir.File("f")));
  EXPECT_TRUE(modGlobal::RemoveFolder(dir.File("f")));
  EXPECT_FALSE(modGlobal::RemoveFolder("/"));
}

TEST(FileOps, SizesAndFreeSpace) {
  testsupport::TempDir dir;
  EXPECT_EQ(modGlobal::GetFileSizeKB(dir.Write("k", std::string(1536, 'x'))), 2);  // 1.5 rounds to even
  EXPECT_EQ(modGlobal::GetFileSizeKB(dir.Write("k2", std::string(2560, 'x'))), 2);
  EXPECT_EQ(modGlobal::GetFileSizeKB(dir.File("none")), 0);
  EXPECT_EQ(modGlobal::GetFileLength(dir.File("k")), std::optional<int32_t>(1536));
  EXPECT_EQ(modGlobal::GetFileLength(dir.File("none")), std::optional<int32_t>(0));
  EXPECT_GT(modGlobal::GetFreeSpaceMB(dir.File("not-yet-written.zq")), 0);
  EXPECT_EQ(modGlobal::GetFreeSpaceMB("//server/share/x"), 101);
}

TEST(FileOps, DiskSpaceQuestion) {
  MessageCapture ok;
  EXPECT_TRUE(modGlobal::CheckDiskSpace("//server/share", 101.0 * 1048576, false));
  EXPECT_FALSE(modGlobal::CheckDiskSpace("//server/share", 102.0 * 1048576, false));
  ASSERT_EQ(ok.shown.size(), 1u);
  EXPECT_EQ(ok.shown[0].text,
            "There is not enough space on drive \"//server/share\"! The free space must bigger than \"102\" MB for this action.");
  EXPECT_EQ(ok.shown[0].buttons, ui::vbOKOnly);

  MessageCapture retry({ui::vbRetry, ui::vbCancel});
  EXPECT_FALSE(modGlobal::CheckDiskSpace("//server/share", 500.0 * 1048576, true));
  ASSERT_EQ(retry.shown.size(), 2u);
  EXPECT_EQ(retry.shown[1].buttons, ui::vbRetryCancel);
}

TEST(FileOps, ShellAndWaitRunsWithoutAShell) {
  testsupport::TempDir dir;
  std::string target = dir.File("made by child");
  EXPECT_TRUE(modGlobal::ShellAndWait("touch \"" + target + "\""));
  EXPECT_TRUE(fs::exists(target));
  // Shell syntax is only an argument: ";" does not start a second command.
  EXPECT_TRUE(modGlobal::ShellAndWait("touch \"" + dir.File("a") + "\" \";rm " + target + "\""));
  EXPECT_TRUE(fs::exists(dir.File("a")));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(modGlobal::ShellAndWait("/no/such/program"));
  EXPECT_FALSE(modGlobal::ShellAndWait(""));
}

TEST(ProjectHelpers, TempFolderAndDefaultProjectPath) {
  std::string name = "_zqproj_test";
  ASSERT_TRUE(modGlobal::MakeTempFolder(name));
  EXPECT_TRUE(fs::is_directory(name));
  EXPECT_TRUE(fs::is_empty(name));
  testsupport::TempDir other;
  other.Write("keep", "1");
  std::string moved = other.File("moved");
  EXPECT_TRUE(modGlobal::ReplaceFolder(name, moved));
  EXPECT_TRUE(fs::is_directory(moved));
  EXPECT_FALSE(fs::exists(name));
}

TEST(ProjectHelpers, TempFoldersOfOneNameAreTwoFoldersAndFailureIsReported) {
  std::string first = "_zq2", second = "_zq2";
  ASSERT_TRUE(modGlobal::MakeTempFolder(first));
  ASSERT_TRUE(modGlobal::MakeTempFolder(second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first) && fs::is_directory(second));
  fs::remove_all(first);
  fs::remove_all(second);

  // A temp folder below a file can hold no folder, not even for root.
  testsupport::TempDir dir;
  const std::string blocked = dir.Write("file", "x") + "/temp";
  const char* old = std::getenv("TMPDIR");
  const std::string oldTemp = old ? old : "";
  ::setenv("TMPDIR", blocked.c_str(), 1);
  std::string name = "_zq1";
  MessageCapture msgs;
  const bool made = modGlobal::MakeTempFolder(name);
  if (old) ::setenv("TMPDIR", oldTemp.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_FALSE(made);
  EXPECT_EQ(msgs.shown.size(), 1u);
}

namespace {
int32_t NotEmpty(const char*) { return 0; }
}  // namespace

TEST(ProjectHelpers, MediaSizeLimit) {
  bindings::CoreLibrary api;
  api.IsEmptyProject = NotEmpty;
  bindings::OverrideCoreLib(&api);
  testsupport::TempDir dir;
  modGlobal::MediaFile = dir.File("big.qvm");
  EXPECT_TRUE(modGlobal::CheckMediaSizeLimit(0));  // missing file
  {
    FILE* f = std::fopen(modGlobal::MediaFile.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(::ftruncate(fileno(f), modGlobal::kMaxMediaSize), 0);  // sparse
    std::fclose(f);
  }
  MessageCapture msgs;
  EXPECT_TRUE(modGlobal::CheckMediaSizeLimit(0));
  EXPECT_FALSE(modGlobal::CheckMediaSizeLimit(1));
  EXPECT_FALSE(modGlobal::CheckMediaSizeLimit(int64_t{1} << 40));  // no overflow
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_NE(msgs.shown[0].text.find("1.8"), std::string::npos) << msgs.shown[0].text;
  modGlobal::MediaFile.clear();
  bindings::OverrideCoreLib(nullptr);
}

TEST(ProjectHelpers, DefaultProjectPath) {
  ScopedSettingsHome home;
  testsupport::TempDir dir;
  const std::string fallback = modGlobal::GetMyDocumentsPath() + "/Quorvel";
  EXPECT_EQ(modGlobal::GetDefaultProjectPath(), fallback);
  plat::SettingsStore::Write("configure", "defaultProjectPath", dir.File("missing"));
  EXPECT_EQ(modGlobal::GetDefaultProjectPath(), fallback);
  plat::SettingsStore::Write("configure", "defaultProjectPath", dir.path());
  EXPECT_EQ(modGlobal::GetDefaultProjectPath(), dir.path());
}

TEST(ProjectHelpers, InitGlobalsMakesTheAppDataFolder) {
  testsupport::TempDir data;
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  modGlobal::AppIdentity = "zqeditor";
  modGlobal::InitGlobals();
  EXPECT_EQ(modGlobal::WinVersion, 63);
  EXPECT_EQ(modGlobal::AppDataFolder, data.path() + "/Brivanta");
  EXPECT_TRUE(fs::is_directory(modGlobal::AppDataFolder));

  ::setenv("XDG_DATA_HOME", data.File("new/share").c_str(), 1);
  modGlobal::InitGlobals();
  EXPECT_EQ(modGlobal::AppDataFolder, data.File("new/share") + "/Brivanta");
  EXPECT_TRUE(fs::is_directory(modGlobal::AppDataFolder));

  ::setenv("XDG_DATA_HOME", (data.Write("a-file", "x") + "/share").c_str(), 1);
  modGlobal::InitGlobals();
  EXPECT_EQ(modGlobal::AppDataFolder, plat::TempFolder() + "/Brivanta");
  EXPECT_TRUE(fs::is_directory(modGlobal::AppDataFolder));
  modGlobal::AppIdentity.clear();
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

namespace {
int32_t LockedUntilMarked(const char* media) {
  std::string folder = plat::FolderOf(media);
  if (!fs::exists(folder + "/media.zq")) return -1;
  return fs::exists(folder + "/unlocked") ? 0 : 1;
}
}  // namespace

TEST(ProjectHelpers, UnlockOldProjectMediaRunsTheUnlockProgram) {
  bindings::CoreLibrary api;
  api.GetECTState = LockedUntilMarked;
  bindings::OverrideCoreLib(&api);
  testsupport::TempDir program, project;
  plat::OverrideProgramFolder(program.path());
  std::string tool = program.Write("zqECT", "#!/bin/sh\ntouch \"$1/unlocked\"\n");
  ::chmod(tool.c_str(), 0755);
  MessageCapture msgs;

  project.Write("project.zqp", "<project ver=\"8.0\"/>");
  EXPECT_TRUE(modGlobal::UnlockOldProjectMedia(project.path()));  // current edition: nothing to do
  project.Write("project.zqp", "<project ver=\"7.1\"/>");
  EXPECT_FALSE(modGlobal::UnlockOldProjectMedia(project.path()));  // no media file: state unreadable
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Failed to get encryption state! (open file error)");

  project.Write("media.zq", "x");
  EXPECT_TRUE(modGlobal::UnlockOldProjectMedia(project.path()));
  EXPECT_TRUE(fs::exists(project.File("unlocked")));

  ::chmod(tool.c_str(), 0644);  // the unlock program cannot run: still locked
  fs::remove(project.File("unlocked"));
  EXPECT_FALSE(modGlobal::UnlockOldProjectMedia(project.path()));

  // Media in an older edition's layout keeps no lock word: nothing to unlock,
  // whatever the current-edition rule would make of its bytes.
  for (const char* magic : {"QV7M", "QV6M", "QV5M"}) {
    project.Write("media.zq", std::string(magic) + std::string(30, '\x7f'));
    EXPECT_TRUE(modGlobal::UnlockOldProjectMedia(project.path())) << magic;
  }
  EXPECT_EQ(msgs.shown.size(), 1u);
  plat::OverrideProgramFolder("");
  bindings::OverrideCoreLib(nullptr);
}
