// The remembered login of the upload dialogs: kept and cleared as one, each
// dialog's under its own names, and never in the clear on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/base/file_io.h"
#include "plat/settings/settings_store.h"
#include "temp_dir.h"
#include "upload/remembered_login.h"

namespace {

namespace fs = std::filesystem;

class RememberedLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", config.path().c_str(), 1);
  }
  testsupport::TempDir config;
};

TEST_F(RememberedLogin, KeptAndClearedTogetherEachDialogUnderItsOwnNames) {
  const upload::LoginStore& content = upload::kContentServerLogin;
  const upload::LoginStore& video = upload::kVideoSiteLogin;
  EXPECT_FALSE(content.Remembered());
  content.Save("teacher", "Pass-Content-1", true);
  video.Save("viewer@example.org", "Pass-Video-2", true);
  const struct {
    const upload::LoginStore* store;
    const char *account, *password;
  } kept[] = {{&content, "teacher", "Pass-Content-1"}, {&video, "viewer@example.org", "Pass-Video-2"}};
  for (const auto& k : kept) {
    const upload::RememberedLogin l = k.store->Load();
    EXPECT_EQ(l.account, k.account);
    EXPECT_EQ(l.password, k.password);
    EXPECT_TRUE(l.remember);
    EXPECT_TRUE(k.store->Remembered());
  }
  // The content server's choice is a plain setting the other tools read.
  EXPECT_EQ(plat::SettingsStore::Read("configure", "chkRemUser", ""), "1");
  for (const auto& e : fs::recursive_directory_iterator(config.path())) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    plat::ReadWholeFile(e.path().string(), bytes);
    EXPECT_EQ(bytes.find("Pass-Content-1"), std::string::npos) << e.path();
    EXPECT_EQ(bytes.find("Pass-Video-2"), std::string::npos) << e.path();
  }

  // Not remembered: both go, and only that dialog's.
  video.Save("viewer@example.org", "Pass-Video-2", false);
  const upload::RememberedLogin gone = video.Load();
  EXPECT_EQ(gone.account, "");
  EXPECT_EQ(gone.password, "");
  EXPECT_FALSE(gone.remember);
  EXPECT_FALSE(video.Remembered());
  EXPECT_EQ(content.Load().password, "Pass-Content-1");
  // An account without a password is no remembered login.
  content.Save("teacher", "", true);
  EXPECT_FALSE(content.Remembered());
}

}  // namespace
