#include "plat/settings/protected_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "plat/base/file_io.h"
#include "plat/settings/settings_store.h"
#include "settings_env.h"

using plat::ProtectedPasswordStore;

namespace {

// Every byte under the store folder, database, WAL and key file included.
std::string AllBytesUnder(const std::string& folder) {
  std::string all;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    plat::ReadWholeFile(e.path().string(), bytes);
    all += bytes;
  }
  return all;
}

}  // namespace

TEST_CHILD(protected_reader) {
  std::string v;
  if (!ProtectedPasswordStore::Read(args.at(0), args.at(1), v)) return 1;
  std::printf("%s", v.c_str());
  return 0;
}

TEST(ProtectedStore, SecretRoundTripsAcrossProcessesAndNeverLandsInClear) {
  ScopedSettingsHome home;
  const std::string secret = "Tr0ub4dor&3-horse";
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "password", secret));

  std::string v;
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "password", v));
  EXPECT_EQ(v, secret);
  std::string out;
  ASSERT_EQ(testsupport::RunChild("protected_reader", {"configure", "password"}, &out), 0);
  EXPECT_EQ(out, secret);

  std::string disk = AllBytesUnder(home.path());
  EXPECT_EQ(disk.find(secret), std::string::npos);
  EXPECT_EQ(disk.find("Tr0ub4dor"), std::string::npos);
  // Nor in the plain settings table.
  EXPECT_EQ(plat::SettingsStore::Read("configure", "password", "<none>"), "<none>");

  struct stat st {};
  ASSERT_EQ(::stat(ProtectedPasswordStore::KeyFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProtectedStore, EmptyValueAndOverwrite) {
  ScopedSettingsHome home;
  std::string v = "x";
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "yt_password", v));
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "yt_password", ""));
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "yt_password", v));
  EXPECT_EQ(v, "");
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "yt_password", "second"));
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "yt_password", v));
  EXPECT_EQ(v, "second");
  ASSERT_TRUE(ProtectedPasswordStore::Remove("configure", "yt_password"));
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "yt_password", v));
}

TEST(ProtectedStore, KeyFileOthersCanReadIsRefused) {
  ScopedSettingsHome home;
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "password", "abc"));
  ASSERT_EQ(::chmod(ProtectedPasswordStore::KeyFilePath().c_str(), 0644), 0);
  std::string v;
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "password", v));
  // Nor is an untrusted key file replaced, which would orphan stored secrets.
  EXPECT_FALSE(ProtectedPasswordStore::Write("configure", "password", "def"));
}

TEST(ProtectedStore, LostKeyMeansNoValueNotGarbage) {
  ScopedSettingsHome home;
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "password", "abc"));
  ASSERT_EQ(std::remove(ProtectedPasswordStore::KeyFilePath().c_str()), 0);
  std::string v;
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "password", v));
  // A new key is made for new secrets; the old sealed value does not open with it.
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "other", "x"));
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "password", v));
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "other", v));
  EXPECT_EQ(v, "x");
}

namespace {

// An account that has never run anything: an empty home, no config folder.
class FreshAccount {
 public:
  FreshAccount() {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", config_);
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~FreshAccount() {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
  }
  const std::string& home() const { return dir_.path(); }

 private:
  using Saved = std::pair<bool, std::string>;
  static void Save(const char* name, Saved& s) {
    const char* v = std::getenv(name);
    s = {v != nullptr, v ? v : ""};
  }
  static void Restore(const char* name, const Saved& s) {
    if (s.first)
      ::setenv(name, s.second.c_str(), 1);
    else
      ::unsetenv(name);
  }
  testsupport::TempDir dir_;
  Saved home_, config_;
};

}  // namespace

TEST(ProtectedStore, FirstSecretOnAFreshAccountIsKept) {
  FreshAccount account;
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "password", "first"));
  std::string v;
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "password", v));
  EXPECT_EQ(v, "first");
  EXPECT_EQ(ProtectedPasswordStore::KeyFilePath(), account.home() + "/.config/Brivanta5/key");
  struct stat st {};
  ASSERT_EQ(::stat(ProtectedPasswordStore::KeyFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProtectedStore, DamagedKeyFileIsKeptAsideAndANewOneMade) {
  ScopedSettingsHome home;
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "password", "abc"));
  const std::string key = ProtectedPasswordStore::KeyFilePath();
  ASSERT_EQ(::truncate(key.c_str(), 7), 0);  // a cut-off key
  std::string stored;
  ASSERT_TRUE(plat::ReadWholeFile(key, stored));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ProtectedPasswordStore::Write("configure", "other", "x"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(key + ".damaged-1"), std::string::npos) << said;
  std::string v;
  ASSERT_TRUE(ProtectedPasswordStore::Read("configure", "other", v));
  EXPECT_EQ(v, "x");
  // The damaged key is kept as it was; what it sealed no longer opens.
  std::string aside;
  ASSERT_TRUE(plat::ReadWholeFile(key + ".damaged-1", aside));
  EXPECT_EQ(aside, stored);
  EXPECT_FALSE(ProtectedPasswordStore::Read("configure", "password", v));
}
