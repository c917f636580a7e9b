#include "plat/base/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

TEST(Paths, JoinSplitAndExtensions) {
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  } cases[] = {
      {"/x/y", "z.zq", "/x/y/z.zq"},      {"/x/y/", "z.zq", "/x/y/z.zq"}, {"/x/y\\", "\\z.zq", "/x/y/z.zq"},
      {"", "z.zq", "z.zq"},               {"/x", "", "/x"},               {"C:\\a\\b", "c", "C:/a/b/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::PathJoin(c.a, c.b), c.joined) << c.a << " + " << c.b;

  EXPECT_EQ(plat::SplitPath("a\\b/c.zq").folder, "a/b");
  EXPECT_EQ(plat::SplitPath("a\\b/c.zq").name, "c.zq");
  EXPECT_EQ(plat::SplitPath("/c.zq").folder, "/");
  EXPECT_EQ(plat::SplitPath("c.zq").folder, "");
  EXPECT_EQ(plat::ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(plat::ExtensionOf("/a/lesson.qvm"), ".qvm");
  EXPECT_EQ(plat::ExtensionOf("/a/.hidden"), "");
  EXPECT_EQ(plat::ExtensionOf("x.tar.gz"), ".gz");
  EXPECT_EQ(plat::ReplaceExtension("/a/m.zq", ".zqa"), "/a/m.zqa");
  EXPECT_EQ(plat::StripExtension("/a.b/c"), "/a.b/c");
  EXPECT_EQ(plat::StripTrailingSeparator("/a/b//"), "/a/b");
  EXPECT_EQ(plat::StripTrailingSeparator("/"), "/");
}

TEST(Paths, TempFolderFollowsTmpdir) {
  const char* old = getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(plat::TempFolder(), "/var/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(plat::TempFolder(), "/tmp");
  if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Paths, ProgramFolderIsTheExecutablesFolder) {
  std::string exe = plat::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(plat::ProgramFolder(), std::filesystem::path(exe).parent_path().string());
  plat::OverrideProgramFolder("/fixture/");
  EXPECT_EQ(plat::ProgramFolder(), "/fixture");
  plat::OverrideProgramFolder("");
}

TEST(Paths, XdgFoldersAndDocuments) {
  testsupport::TempDir home;
  const char* oldHome = getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(plat::XdgConfigHome(), home.path() + "/.config");
  EXPECT_EQ(plat::AppDataFolder(), home.path() + "/.local/share/Brivanta");
  EXPECT_EQ(plat::DocumentsFolder(), home.path() + "/Documents");
  home.Write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(plat::DocumentsFolder(), home.path() + "/Dokumente");
  setenv("XDG_DATA_HOME", "/data/", 1);
  EXPECT_EQ(plat::AppDataFolder(), "/data/Brivanta");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(Paths, NetworkPaths) {
  EXPECT_TRUE(plat::IsNetworkPath("\\\\server\\share\\x.zq"));
  EXPECT_TRUE(plat::IsNetworkPath("//server/share/x.zq"));
  testsupport::TempDir local;
  EXPECT_FALSE(plat::IsNetworkPath(local.path()));
  // A file not yet written is judged by its folder.
  EXPECT_FALSE(plat::IsNetworkPath(local.File("not/yet/there.zq")));
  EXPECT_FALSE(plat::IsNetworkPath("/proc/self"));
}

TEST(Paths, RuntimeFolderFallbackIsPrivate) {
  testsupport::TempDir tmp, home;
  const char* oldTmp = getenv("TMPDIR");
  const char* oldHome = getenv("HOME");
  const char* oldRun = getenv("XDG_RUNTIME_DIR");
  std::string savedTmp = oldTmp ? oldTmp : "", savedHome = oldHome ? oldHome : "", savedRun = oldRun ? oldRun : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const std::string shared = tmp.File("brivanta-runtime-" + std::to_string(getuid()));
  EXPECT_EQ(plat::XdgRuntimeDir(), shared);
  struct stat st {};
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder others may write to is not used.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  EXPECT_EQ(plat::XdgRuntimeDir(), home.path() + "/.cache/brivanta-runtime");
  setenv("XDG_RUNTIME_DIR", "/run/user/1234/", 1);
  EXPECT_EQ(plat::XdgRuntimeDir(), "/run/user/1234");
  if (oldTmp) setenv("TMPDIR", savedTmp.c_str(), 1); else unsetenv("TMPDIR");
  setenv("HOME", savedHome.c_str(), 1);
  if (oldRun) setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}
