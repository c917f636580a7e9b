// The video-site dialog against the tests' video site on 127.0.0.1 over
// TLS: login, the assignable categories, the conversion and the upload of
// the converted video byte for byte with its entry, the page shown; a
// refused login, a cancel in the middle, and the remembered login kept only
// in the protected store.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "appbase/encoded_settings.h"
#include "appbase/globals.h"
#include "appbase/msg_box.h"
#include "appbase/project_file.h"
#include "dialog_fixture.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "temp_dir.h"
#include "upload/frmYtUpload.h"
#include "uploadctl/norv_iface.h"
#include "video_site.h"

namespace {

namespace fs = std::filesystem;

using uploadtest::PumpUntil;
using uploadtest::ReadAll;

class YtDialog : public uploadtest::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    const char* tmp = ::getenv("TMPDIR");
    oldTmp = tmp ? tmp : "";
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    ASSERT_TRUE(certs.Make(config.path(), "yt-"));
    ASSERT_TRUE(site.Start(certs.certFile, certs.keyFile));
    using namespace uploadctl;
    using S = norvsite::VideoSite;
    ASSERT_TRUE(plat::SettingsStore::Write(kUploadSection, kCaFileKey, certs.caFile));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kLoginUrlKey, site.Url(S::kLoginPath)));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kUploadUrlKey, site.Url(S::kUploadPath)));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kCategoriesUrlKey, site.Url(S::kCategoriesPath)));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kDeveloperKeyKey, "KEY-9"));
    // The page is shown while the converted video is still there.
    onLinkShown = [this] {
      if (form) converted = ReadAll(plat::PathJoin(form->WmvFolder(), "media.wmv"));
    };
    const std::string zqp = MakeProject("Optics, week 1");
    zqtest::RecordingLayout shape;
    shape.keyFrames = 4;
    zqtest::MediaBuilder b = zqtest::Recording(shape);
    b.Extend(zqp, "GIF89a-cursor", "GIF89a-photo", std::string("points"));
    media = plat::PathJoin(project.path(), "lecture.zq");
    ASSERT_TRUE(b.WriteTo(media));
    modGlobal::MediaFile = media;
    modGlobal::MediaFolder = project.path();
    // The default cursor picture of the working folder, as the recorder
    // leaves it.
    fs::create_directories(plat::PathJoin(project.path(), "icons"));
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                           plat::PathJoin(project.path(), "icons/cursor.gif") + "'")
                              .c_str()),
              0);
  }
  void TearDown() override {
    if (oldTmp.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", oldTmp.c_str(), 1);
    site.server.Stop();
    DialogFixture::TearDown();
  }

  void LogIn(frmYtUpload& f, const std::string& user, const std::string& password, bool remember = false) {
    form = &f;
    f.Show(false);
    ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
    f.txtAccount.SetText(user);
    EXPECT_FALSE(f.cmdRefresh.isEnabled()) << "a password is needed too";
    f.txtPassword.SetText(password);
    EXPECT_TRUE(f.cmdRefresh.isEnabled());
    f.chkRemUser.SetValue(remember ? 1 : 0);
    f.cmdRefresh.click();
  }

  std::string Left() const {
    std::string s;
    for (const auto& e : fs::directory_iterator(temp.path()))
      if (e.path().filename().string().rfind("runtime-", 0) != 0) s += e.path().string() + " ";  // Qt's own
    return s;
  }

  testsupport::TempDir temp;
  norvtest::TestCertificates certs;
  norvsite::VideoSite site;
  std::string converted, oldTmp;
  frmYtUpload* form = nullptr;
};

TEST_F(YtDialog, LogsInListsCategoriesConvertsAndUploadsTheVideo) {
  frmYtUpload f(appbase::ProjectSession::Program());
  LogIn(f, " ann@example.org ", "v1deo-Pass");
  EXPECT_EQ(f.cmdRefresh.Caption(), "Refresh") << Messages();
  ASSERT_TRUE(f.cmdStartUpload.isEnabled());
  ASSERT_EQ(f.cmbCategory.ListCount(), 3);
  EXPECT_EQ(f.cmbCategory.List(0), "Film");
  EXPECT_EQ(f.cmbCategory.List(1), "Education");
  EXPECT_EQ(f.cmbCategory.List(2), "Tech");
  EXPECT_EQ(f.cmbCategory.ListIndex(), 0);
  // A second login lists them once.
  f.cmdRefresh.click();
  EXPECT_EQ(f.cmbCategory.ListCount(), 3);
  // An edit of the login asks for a new one; the upload stays offered.
  f.txtAccount.SetText("ann@example.org");
  EXPECT_EQ(f.cmdRefresh.Caption(), "Log in");
  EXPECT_TRUE(f.cmdStartUpload.isEnabled());
  f.txtPassword.SetText("");
  EXPECT_FALSE(f.cmdRefresh.isEnabled());
  f.txtPassword.SetText("v1deo-Pass");
  f.cmbCategory.SetListIndex(1);
  f.txtKeyword.SetText("optics, lenses");
  f.txtDescription.SetText("Week 1 <intro> & \"more\"");
  f.optPrivate.SetValue(true);
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); })) << Messages();

  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  const norvsite::VideoReceived v = site.Uploads()[0];
  ASSERT_GT(converted.size(), 1000u);
  EXPECT_TRUE(v.video == converted) << "the site holds other bytes than the converted video";
  EXPECT_EQ(converted.substr(0, 4), std::string("\x30\x26\xb2\x75", 4)) << "not a Windows Media file";
  EXPECT_EQ(v.slug, "media.wmv");
  EXPECT_EQ(v.developerKey, "key=KEY-9");
  pugi::xml_document entry;
  ASSERT_TRUE(entry.load_string(v.atom.c_str())) << v.atom;
  const pugi::xml_node group = entry.child("entry").child("media:group");
  EXPECT_STREQ(group.child_value("media:title"), "Optics, week 1");
  EXPECT_STREQ(group.child_value("media:category"), "Education");
  EXPECT_STREQ(group.child_value("media:keywords"), "optics, lenses");
  EXPECT_STREQ(group.child_value("media:description"), "Week 1 <intro> & \"more\"");
  EXPECT_TRUE(group.child("yt:private"));
  ASSERT_EQ(links.size(), 1u) << Messages();
  EXPECT_EQ(links[0], site.Url("/watch?v=vid1"));
  EXPECT_FALSE(site.SawPasswordOutsideLogin());
  // The converted file went with the dialog.
  EXPECT_EQ(Left(), "") << "left in the temporary folder";
}

TEST_F(YtDialog, RefusedLoginEmptiesThePasswordAndStaysLoggedOut) {
  frmYtUpload f(appbase::ProjectSession::Program());
  LogIn(f, "ann@example.org", "wrong");
  ASSERT_EQ(messages.size(), 1u) << Messages();
  EXPECT_EQ(messages[0], "Wrong account or password!");
  EXPECT_EQ(f.txtPassword.Text(), "");
  EXPECT_FALSE(f.cmdRefresh.isEnabled());
  EXPECT_EQ(f.cmdRefresh.Caption(), "Log in");
  EXPECT_FALSE(f.cmdStartUpload.isEnabled());
  EXPECT_EQ(f.cmbCategory.ListCount(), 0);
  EXPECT_TRUE(f.IsLoaded());
  f.Unload();
}

TEST_F(YtDialog, NoSiteToReachSaysSo) {
  site.server.Stop();
  frmYtUpload f(appbase::ProjectSession::Program());
  LogIn(f, "ann@example.org", "v1deo-Pass");
  ASSERT_EQ(messages.size(), 1u) << Messages();
  EXPECT_EQ(messages[0].rfind("Can't connect to server, possibly because:\n    1. Internet", 0), 0u) << messages[0];
  EXPECT_FALSE(f.cmdStartUpload.isEnabled());
  f.Unload();
}

TEST_F(YtDialog, CancelMidUploadClosesAndLeavesNothing) {
  // Big enough (3.6 MB converted) that the site's holding stops the
  // transfer part way.
  zqtest::RecordingLayout shape;
  shape.keyFrames = 220;
  shape.msPerKeyFrame = 1024;
  shape.width = 640;
  shape.height = 480;
  ASSERT_TRUE(zqtest::Recording(shape).WriteTo(media));
  site.HoldUploads();
  frmYtUpload f(appbase::ProjectSession::Program());
  LogIn(f, "ann@example.org", "v1deo-Pass");
  ASSERT_TRUE(f.cmdStartUpload.isEnabled()) << Messages();
  // Without a title the upload gets one of the product's.
  f.txtTitle.SetText("  ");
  std::string exitCaption;
  uintmax_t convertedSize = 0;
  int progressAtCancel = -1;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Once the site holds the body and the dialog has shown how far it got:
    // while the site reads nothing that cannot grow.
    if (site.HeldCount() == 0 || f.ProgressBar1.Value() == 0 || !exitCaption.empty()) return;
    std::error_code ec;
    convertedSize = fs::file_size(plat::PathJoin(f.WmvFolder(), "media.wmv"), ec);
    progressAtCancel = f.ProgressBar1.Value();
    exitCaption = f.cmdExit.Caption();
    f.cmdExit.click();
  });
  poll.start();
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); })) << Messages();
  poll.stop();
  site.Release();
  std::printf("converted video: %zu bytes, %d%% sent at the cancel\n", static_cast<size_t>(convertedSize),
              progressAtCancel);
  EXPECT_EQ(exitCaption, "Cancel");
  EXPECT_EQ(f.txtTitle.Text().rfind("Quorvel Presentation, ", 0), 0u) << f.txtTitle.Text();
  EXPECT_NE(Messages().find("Upload has been canceled!"), std::string::npos) << Messages();
  EXPECT_TRUE(links.empty());
  // The video is larger than what the connection's buffers take in while
  // the site reads nothing, so the cancel came in the middle.
  EXPECT_GT(progressAtCancel, 0);
  EXPECT_LT(progressAtCancel, 100);
  EXPECT_TRUE(site.Uploads().empty());
  EXPECT_EQ(Left(), "") << "left in the temporary folder";
}

TEST_F(YtDialog, RememberedLoginLivesOnlyInTheProtectedStore) {
  {
    frmYtUpload f(appbase::ProjectSession::Program());
    LogIn(f, "ann@example.org", "v1deo-Pass", true);
    ASSERT_TRUE(f.cmdStartUpload.isEnabled()) << Messages();
    f.Unload();
  }
  for (const auto& e : fs::recursive_directory_iterator(config.path())) {
    if (e.is_regular_file()) {
      EXPECT_EQ(ReadAll(e.path().string()).find("v1deo-Pass"), std::string::npos) << e.path();
    }
  }
  {
    frmYtUpload f(appbase::ProjectSession::Program());
    form = &f;
    f.Show(false);
    ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
    EXPECT_EQ(f.txtAccount.Text(), "ann@example.org");
    EXPECT_EQ(f.txtPassword.Text(), "v1deo-Pass");
    EXPECT_TRUE(f.cmdRefresh.isEnabled());
    // Unchecked, closing forgets the login.
    f.chkRemUser.SetValue(0);
    f.Unload();
  }
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "yt_password", ""), "");
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "yt_account", ""), "");
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "yt_chkRemUser", ""), "0");
  frmYtUpload f(appbase::ProjectSession::Program());
  form = &f;
  f.Show(false);
  ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
  EXPECT_EQ(f.txtAccount.Text(), "");
  EXPECT_EQ(f.txtPassword.Text(), "");
  EXPECT_EQ(f.chkRemUser.Value(), 0);
  f.Unload();
}

}  // namespace
