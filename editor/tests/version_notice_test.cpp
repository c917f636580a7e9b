// The version list fetched through the upload control from a loopback
// server into a fresh update folder, the check of the stored list and the
// notice.  Its tests share the settings' "configure" keys: they run one at
// a time (the lock of their test program).
#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appbase/file_ops.h"
#include "editor/program/version_notice.h"
#include "loopback_server.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::PumpUntil;

}  // namespace

class VersionList : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    for (const char* k : kKeys) {
      std::string v;
      saved_.push_back(plat::SettingsStore::TryRead("configure", k, v) ? std::optional<std::string>(v) : std::nullopt);
      plat::SettingsStore::Remove("configure", k);
    }
  }
  void TearDown() override {
    ui::SetDialogScript({});
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      if (saved_[i])
        plat::SettingsStore::Write("configure", kKeys[i], *saved_[i]);
      else
        plat::SettingsStore::Remove("configure", kKeys[i]);
    }
  }
  // Fetches the reply through the upload control into a new update folder.
  std::string Fetch(const std::string& reply) {
    testsupport::LoopbackServer server;
    server.Start([reply](const testsupport::SeenRequest&, testsupport::ServerConnection& c) {
      c.Send(testsupport::LoopbackServer::Reply(200, reply, {"Content-Type: text/xml"}));
    });
    plat::SettingsStore::Write("configure", "verInfoUrl", server.Url("/verinfo?app=b6"));
    frmGetVerList f(nullptr);
    f.Load();
    EXPECT_TRUE(PumpUntil([&] { return f.Done(); }, 10000)) << "the fetch did not end";
    const auto seen = server.Requests();
    EXPECT_EQ(seen.size(), 1u);
    if (!seen.empty()) {
      EXPECT_EQ(seen[0].target, "/verinfo?app=b6");
      EXPECT_NE(seen[0].body.find("name=\"ver\""), std::string::npos) << seen[0].body;
    }
    return plat::SettingsStore::Read("configure", "updateFolder", "");
  }
  // Runs the check; the notice's log when it was shown.
  std::optional<std::string> Check() {
    std::optional<std::string> log;
    ui::SetDialogScript([&log](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::ModalForm)
        if (auto* n = dynamic_cast<frmNewVerInfo*>(r.form)) {
          log = n->txtLog.toPlainText().toStdString();
          n->Unload();
        }
      return ui::DialogAnswer{};
    });
    versionNotice::CheckUpdateFolder(nullptr);
    ui::SetDialogScript({});
    return log;
  }
  static constexpr const char* kKeys[] = {"updateFolder", "newVer", "newVerNotifyDate", "verInfoUrl", "downloadUrl"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(VersionList, ANewerVersionFromTheServerIsStoredAndAnnouncedOnce) {
  const std::string first = Fetch(
      "<reply><list><item><ver>1235</ver><log>faster save\nfixed the volume</log></item>"
      "<item><ver>1234</ver><log/></item></list></reply>");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(fs::is_regular_file(first + "/verList.xml"));
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(versionNotice::UpdateRoot()));

  const auto log = Check();
  ASSERT_TRUE(log) << "the first run announces the newest version";
  EXPECT_NE(log->find("6.1235"), std::string::npos);
  EXPECT_NE(log->find("        fixed the volume"), std::string::npos);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "newVer", ""), "6.1235");
  EXPECT_FALSE(Check()) << "told today: not again";

  // The next fetch replaces the folder and deletes the one before.
  const std::string second = Fetch("<reply><list><item><ver>1236</ver><log>x</log></item></list></reply>");
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(Check()) << "a newer version is told at once";
  modGlobal::RemoveFolder(second);
}

TEST_F(VersionList, AMalformedVersionAnErrorReplyAndJunkAreNeverAnnounced) {
  for (const char* reply : {"<reply><list><item><ver>1236\" &amp; calc</ver><log>x</log></item></list></reply>",
                            "<reply><errInfo>no such product</errInfo></reply>",
                            "<reply><list/></reply>"}) {
    const std::string folder = Fetch(reply);
    ASSERT_FALSE(folder.empty()) << reply;
    EXPECT_FALSE(Check()) << reply;
    EXPECT_EQ(plat::SettingsStore::Read("configure", "newVer", ""), "") << reply;
    modGlobal::RemoveFolder(folder);
  }
  plat::SettingsStore::Remove("configure", "updateFolder");
  EXPECT_TRUE(Fetch("this is not xml").empty()) << "an unparsable reply changes nothing";
}

TEST_F(VersionList, AnUpdateFolderSetToAnotherFolderIsNeverDeleted) {
  testsupport::TempDir mine;
  mine.Write("keep.txt", "mine");
  plat::SettingsStore::Write("configure", "updateFolder", mine.path());
  const std::string folder = Fetch("<reply><list/></reply>");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(ReadAll(mine.File("keep.txt")), "mine");
  modGlobal::RemoveFolder(folder);
}
