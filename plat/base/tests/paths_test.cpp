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

TEST(Paths, OutsideNamesStayInTheirFolder) {
  testsupport::TempDir dir, outside;
  const std::string f = dir.path();
  ::mkdir(dir.File("html1").c_str(), 0755);
  dir.Write("html1/index.html", "page");
  outside.Write("secret", "s");
  std::filesystem::create_symlink(outside.File("secret"), dir.File("out.gif"));
  std::filesystem::create_symlink(outside.path(), dir.File("outdir"));
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling.gif"));
  std::filesystem::create_symlink(dir.File("html1"), dir.File("inner"));
  std::filesystem::create_symlink(outside.File("new.txt"), dir.File("html1/out.txt"));

  using plat::NameShape;
  struct Case {
    const char* name;
    NameShape shape;
    std::string expected;  // "" refused
  } cases[] = {
      {"photo.gif", NameShape::kPlainName, f + "/photo.gif"},
      {"..photo", NameShape::kPlainName, f + "/..photo"},
      {"", NameShape::kPlainName, ""},
      {".", NameShape::kPlainName, ""},
      {"..", NameShape::kPlainName, ""},
      {"../../x/.bash_aliases", NameShape::kPlainName, ""},
      {"..\\..\\x", NameShape::kPlainName, ""},
      {"/etc/passwd", NameShape::kPlainName, ""},
      {"html1/index.html", NameShape::kPlainName, ""},
      {"out.gif", NameShape::kPlainName, ""},       // a link leading out
      {"dangling.gif", NameShape::kPlainName, ""},  // a link leading nowhere yet
      {"inner", NameShape::kPlainName, f + "/inner"},
      {"html1/index.html", NameShape::kRelativePath, f + "/html1/index.html"},
      {"html1\\index.html", NameShape::kRelativePath, f + "/html1/index.html"},
      {"html1//a.pdf", NameShape::kRelativePath, f + "/html1/a.pdf"},
      {"thumbnails/12.jpg", NameShape::kRelativePath, f + "/thumbnails/12.jpg"},
      {"html1/../../x", NameShape::kRelativePath, ""},
      {"html1/./a", NameShape::kRelativePath, ""},
      {"/html1/a", NameShape::kRelativePath, ""},
      {"\\html1\\a", NameShape::kRelativePath, ""},
      {"outdir/secret", NameShape::kRelativePath, ""},
      {"outdir/not-yet", NameShape::kRelativePath, ""},
      {"inner/index.html", NameShape::kRelativePath, f + "/inner/index.html"},
      {"html1/out.txt", NameShape::kRelativePath, ""},
      {"/", NameShape::kRelativePath, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::PathInFolder(f, c.name, c.shape), c.expected) << '"' << c.name << '"';
  EXPECT_EQ(plat::PathInFolder(f, std::string("a\0b", 3)), "");
  EXPECT_EQ(plat::PathInFolder("", "photo.gif"), "");
  // A folder not made yet holds nothing that could lead out.
  EXPECT_EQ(plat::PathInFolder(f + "/new/", "photo.gif"), f + "/new/photo.gif");
}

TEST(Paths, AppRuntimeFolderIsPrivate) {
  testsupport::TempDir run;
  const char* oldRun = getenv("XDG_RUNTIME_DIR");
  const std::string savedRun = oldRun ? oldRun : "";
  setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
  const std::string folder = run.File("Brivanta5");
  struct stat st {};
  EXPECT_EQ(plat::AppRuntimeFolder(), folder);
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // One an older version left open to others is closed again.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(plat::AppRuntimeFolder(), folder);
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // One others may write to is not used.
  ASSERT_EQ(::chmod(folder.c_str(), 0733), 0);
  EXPECT_EQ(plat::AppRuntimeFolder(), "");
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0733u);
  // A link in its place is not used, nor is what it points at changed.
  std::filesystem::remove(folder);
  testsupport::TempDir elsewhere;
  ::chmod(elsewhere.path().c_str(), 0755);
  std::filesystem::create_symlink(elsewhere.path(), folder);
  EXPECT_EQ(plat::AppRuntimeFolder(), "");
  ASSERT_EQ(::stat(elsewhere.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  if (oldRun) setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}

TEST(Paths, IsFileAndIsFolderFollowLinks) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("media.zq", "x");
  const std::string folder = dir.File("lesson");
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink(file, dir.File("to-file"));
  std::filesystem::create_symlink(folder, dir.File("to-folder"));
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  struct Case {
    std::string path;
    bool file, folder;
  } cases[] = {
      {file, true, false},
      {folder, false, true},
      {folder + "/", false, true},
      {dir.File("to-file"), true, false},
      {dir.File("to-folder"), false, true},
      {dir.File("dangling"), false, false},
      {dir.File("missing"), false, false},
      {"", false, false},
      {"/dev/null", false, false},  // neither a regular file nor a folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::IsFile(c.path), c.file) << c.path;
    EXPECT_EQ(plat::IsFolder(c.path), c.folder) << c.path;
  }
}
