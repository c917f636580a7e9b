#include "appbase/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "appbase/encoded_settings.h"
#include "appbase/globals.h"
#include "message_capture.h"
#include "plat/settings/tests/settings_env.h"
#include "temp_dir.h"

namespace {

struct LogRun {
  ScopedSettingsHome home;  // the log looks up stored passwords
  testsupport::TempDir dir;
  LogRun() {
    modGlobal::ProjectFolder = dir.path();
    modDebug::ErrLogStarted = false;
  }
  ~LogRun() {
    modGlobal::ProjectFolder.clear();
    modDebug::ErrLogStarted = false;
  }
};

}  // namespace

TEST(ErrLog, LongLogIsCutOnceAtTheFirstWriteOfARun) {
  LogRun run;
  std::string old = std::string(7232, 'a') + std::string(32768, 'b');
  run.dir.Write("err_log.txt", old);
  modDebug::AppendErrLog("first");
  std::string log = run.dir.Read("err_log.txt");
  ASSERT_EQ(log.compare(0, 32768, std::string(32768, 'b')), 0);
  std::string rest = log.substr(32768);
  EXPECT_EQ(rest.rfind("\r\n=== Begin (", 0), 0u);
  EXPECT_NE(rest.find(") ===\r\nfirst\r\n"), std::string::npos);

  modDebug::AppendErrLog("second");
  std::string after = run.dir.Read("err_log.txt");
  EXPECT_EQ(after, log + "second\r\n");
}

TEST(ErrLog, ShortLogIsKeptWhole) {
  LogRun run;
  std::string old(32768, 'c');
  run.dir.Write("err_log.txt", old);
  modDebug::AppendErrLog("x");
  EXPECT_EQ(run.dir.Read("err_log.txt").compare(0, old.size(), old), 0);
}

TEST(ErrLog, KeepsTheLastCharactersNotBytes) {
  LogRun run;
  // Two- and three-byte characters: 32768 characters are more than 32768 bytes.
  std::string kept;
  for (int i = 0; i < 16384; ++i) kept += i % 2 ? "\xC3\xA9" : "\xE4\xB8\xAD";
  kept += std::string(16384, 'k');
  run.dir.Write("err_log.txt", "\xE4\xB8\xAD" + std::string(100, 'x') + kept);
  modDebug::AppendErrLog("next");
  std::string log = run.dir.Read("err_log.txt");
  ASSERT_GE(log.size(), kept.size());
  EXPECT_EQ(log.compare(0, kept.size(), kept), 0);
  EXPECT_EQ(log.substr(kept.size()).rfind("\r\n=== Begin (", 0), 0u);
}

TEST(ErrLog, NoProjectFolderWritesNothingAnywhere) {
  modGlobal::ProjectFolder.clear();
  modDebug::ErrLogStarted = false;
  struct stat before {};
  bool existed = ::stat("/err_log.txt", &before) == 0;
  modDebug::AppendErrLog("line");
  struct stat after {};
  if (!existed) {
    EXPECT_NE(::stat("/err_log.txt", &after), 0);
  }
  EXPECT_NE(::stat("err_log.txt", &after), 0);
}

TEST(ErrLog, StoredPasswordsNeverReachTheLog) {
  LogRun run;
  modEncoder::SaveEncodedSetting("configure", "password", "hunter2-secret");
  modDebug::AppendErrLog("login teacher / hunter2-secret failed");
  std::string log = run.dir.Read("err_log.txt");
  EXPECT_EQ(log.find("hunter2-secret"), std::string::npos);
  EXPECT_NE(log.find("login teacher / *** failed"), std::string::npos);
}

TEST(DebugMsg, DescriptionAndStep) {
  MessageCapture msgs;
  modDebug::DebugStep = "Save FileName";
  modDebug::ShowDebugMsg("Permission denied", "zqp.Save");
  modDebug::ShowDebugMsg("Plain", "");
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_EQ(msgs.shown[0].text, "Permission denied: Save FileName");
  EXPECT_EQ(msgs.shown[0].title, "zqp.Save");
  EXPECT_EQ(msgs.shown[1].text, "Plain");
  EXPECT_EQ(msgs.shown[1].title, "Quorvel");
}
