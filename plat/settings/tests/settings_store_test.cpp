#include "plat/settings/settings_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "settings_env.h"

using plat::SettingsStore;

namespace {

std::string ValueFor(int writer, int i) {
  // Long enough that a torn write would show.
  return "w" + std::to_string(writer) + "-" + std::to_string(i) + "-" + std::string(200, char('a' + i % 26));
}

}  // namespace

// args: writer id, key count, section
TEST_CHILD(settings_writer) {
  int writer = std::stoi(args.at(0));
  int count = std::stoi(args.at(1));
  // Start together with the reader, so that its reads overlap the writes.
  std::string go;
  for (int tries = 0; tries < 2000 && !SettingsStore::TryRead(args.at(2), "go", go); ++tries) plat::Sleep(5);
  for (int i = 0; i < count; ++i) {
    if (!SettingsStore::Write(args.at(2), "k" + std::to_string(writer) + "_" + std::to_string(i), ValueFor(writer, i)))
      return 2;
    if (!SettingsStore::Write(args.at(2), "shared", ValueFor(writer, i))) return 3;
  }
  return SettingsStore::Write(args.at(2), "done" + args.at(0), "1") ? 0 : 4;
}

// Prints the value of one key so the parent sees what another process reads.
TEST_CHILD(settings_reader) {
  std::printf("%s", SettingsStore::Read(args.at(0), args.at(1), "<none>").c_str());
  return 0;
}

TEST(SettingsStore, MissingKeyGivesDefaultAndWritesReadBack) {
  ScopedSettingsHome home;
  EXPECT_EQ(SettingsStore::Read("configure", "chkEnableHotKey", "1"), "1");
  std::string v;
  EXPECT_FALSE(SettingsStore::TryRead("configure", "chkEnableHotKey", v));

  ASSERT_TRUE(SettingsStore::Write("configure", "chkEnableHotKey", "0"));
  EXPECT_EQ(SettingsStore::Read("configure", "chkEnableHotKey", "1"), "0");
  ASSERT_TRUE(SettingsStore::Write("configure", "chkEnableHotKey", "1"));
  EXPECT_EQ(SettingsStore::Read("configure", "chkEnableHotKey", "x"), "1");

  // An empty value is a value, not a missing key.
  ASSERT_TRUE(SettingsStore::Write("configure", "serverIP", ""));
  EXPECT_TRUE(SettingsStore::TryRead("configure", "serverIP", v));
  EXPECT_EQ(v, "");

  ASSERT_TRUE(SettingsStore::Remove("configure", "serverIP"));
  EXPECT_EQ(SettingsStore::Read("configure", "serverIP", "dflt"), "dflt");
}

TEST(SettingsStore, SectionsAreSeparateAndNamesIgnoreCase) {
  ScopedSettingsHome home;
  ASSERT_TRUE(SettingsStore::Write("tokens\\Brivanta", "touchtime", "123"));
  ASSERT_TRUE(SettingsStore::Write("tokens\\PowerPoint", "touchtime", "456"));
  EXPECT_EQ(SettingsStore::Read("tokens\\Brivanta", "touchtime"), "123");
  EXPECT_EQ(SettingsStore::Read("tokens\\PowerPoint", "touchtime"), "456");
  EXPECT_EQ(SettingsStore::Read("tokens", "touchtime", "none"), "none");
  // Registry names are case-insensitive; programs rely on it ("touchTime").
  EXPECT_EQ(SettingsStore::Read("Tokens\\brivanta", "TouchTime"), "123");
  ASSERT_TRUE(SettingsStore::Write("TOKENS\\BRIVANTA", "TOUCHTIME", "789"));
  EXPECT_EQ(SettingsStore::Read("tokens\\Brivanta", "touchtime"), "789");
}

TEST(SettingsStore, ValueWrittenHereIsReadByAnotherProcess) {
  ScopedSettingsHome home;
  const std::string text = "D:/Projekte/Vortr\xC3\xA4ge 1";
  ASSERT_TRUE(SettingsStore::Write("configure", "defaultProjectPath", text));
  std::string out;
  ASSERT_EQ(testsupport::RunChild("settings_reader", {"configure", "defaultProjectPath"}, &out), 0);
  EXPECT_EQ(out, text);
}

TEST(SettingsStore, ConcurrentWritersLoseNothingAndReadersSeeWholeValues) {
  ScopedSettingsHome home;
  constexpr int kCount = 300;
  const std::string section = "stress";
  testsupport::Child a, b;
  ASSERT_TRUE(a.Start("settings_writer", {"1", std::to_string(kCount), section}));
  ASSERT_TRUE(b.Start("settings_writer", {"2", std::to_string(kCount), section}));

  // Read while both write: every value seen is one that was written whole.
  ASSERT_TRUE(SettingsStore::Write(section, "go", "1"));
  std::set<std::string> seen;
  uint64_t deadline = plat::GetTickCount64() + 30000;
  std::string doneA, doneB;
  while (plat::GetTickCount64() < deadline &&
         !(SettingsStore::TryRead(section, "done1", doneA) && SettingsStore::TryRead(section, "done2", doneB))) {
    std::string v;
    if (!SettingsStore::TryRead(section, "shared", v)) continue;
    if (!seen.insert(v).second) continue;
    bool whole = false;
    for (int w = 1; w <= 2 && !whole; ++w)
      for (int i = 0; i < kCount && !whole; ++i) whole = v == ValueFor(w, i);
    ASSERT_TRUE(whole) << "torn value: " << v;
  }
  EXPECT_GE(seen.size(), 2u) << "the reader never overlapped the writers";
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);

  for (int w = 1; w <= 2; ++w)
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(SettingsStore::Read(section, "k" + std::to_string(w) + "_" + std::to_string(i)), ValueFor(w, i));
  std::string last = SettingsStore::Read(section, "shared");
  EXPECT_TRUE(last == ValueFor(1, kCount - 1) || last == ValueFor(2, kCount - 1)) << last;
}

TEST(SettingsStore, UnusableLocationGivesDefaultsAndFailedWrites) {
  testsupport::TempDir dir;
  std::string blocker = dir.Write("notafolder", "x");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  EXPECT_FALSE(SettingsStore::Write("configure", "a", "1"));
  EXPECT_EQ(SettingsStore::Read("configure", "a", "dflt"), "dflt");
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsStore, DamagedDatabaseIsKeptAsideAndAFreshOneUsed) {
  ScopedSettingsHome home;
  const std::string folder = home.path() + "/Brivanta5";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string junk = "this is no database\n" + std::string(5000, '\x7f');
  ASSERT_TRUE(plat::WriteFileAtomic(SettingsStore::DatabasePath(), junk));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(SettingsStore::Write("configure", "a", "1"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(SettingsStore::Read("configure", "a"), "1");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("settings.db.damaged-1"), std::string::npos) << said;
  std::string aside;
  ASSERT_TRUE(plat::ReadWholeFile(SettingsStore::DatabasePath() + ".damaged-1", aside));
  EXPECT_EQ(aside, junk);
}
