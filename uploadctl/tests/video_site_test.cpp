// The video-site members against a test site on 127.0.0.1: login over TLS,
// the categories document, and the Atom entry with the video.
#include <gtest/gtest.h>

#include <atomic>
#include <pugixml.hpp>

#include "norv_host.h"
#include "norv_test_server.h"

namespace {

using namespace norvtest;
using uploadctl::Inorv2;

constexpr char kCategories[] = "<app:categories xmlns:app=\"http://www.w3.org/2007/app\"><atom:category term=\"Education\"/></app:categories>";

class VideoSite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certs.Make(files.path(), "v-"));
    ASSERT_TRUE(site.Start([this](const RawRequest& r) { return Handle(r); }, certs.certFile, certs.keyFile));
    ASSERT_TRUE(plain.Start([](const RawRequest& r) {
      return r.target == "/schemas/2007/categories.cat" ? TestServer::Reply(200, kCategories) : TestServer::Reply(404, "");
    }));
    using namespace uploadctl;
    ASSERT_TRUE(plat::SettingsStore::Write(kUploadSection, kCaFileKey, certs.caFile));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kLoginUrlKey, site.Url("/youtube/accounts/ClientLogin", true)));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kUploadUrlKey,
                                           site.Url("/feeds/api/users/default/uploads", true)));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kCategoriesUrlKey, plain.Url("/schemas/2007/categories.cat")));
    ASSERT_TRUE(plat::SettingsStore::Write(kVideoSiteSection, kDeveloperKeyKey, "KEY-123_abc"));
    ctl = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
    ASSERT_NE(ctl, nullptr);
    ctl->Advise(&events);
  }
  void TearDown() override {
    if (ctl) ctl->Unadvise(&events);
    site.Stop();  // its handler reads this fixture
  }

  std::string Handle(const RawRequest& r) {
    if (r.target == "/youtube/accounts/ClientLogin")
      return TestServer::Reply(200, r.body.find("Passwd=wrong") != std::string::npos ? "Error=BadAuthentication\n"
                                                                                      : "Auth=TOKEN42\nLSID=other\n");
    if (r.target == "/feeds/api/users/default/uploads") {
      // The whole body is in; the reply may wait for the test.
      replyHeld = true;
      for (int i = 0; i < 2000 && holdReply; ++i) plat::Sleep(5);
      return TestServer::Reply(uploadStatus, "<entry><id>video:9</id></entry>");
    }
    return TestServer::Reply(404, "");
  }
  int32_t Login(const char* user, const char* pw) {
    ctl->put_ExecStatus(0);
    ctl->LoginYouTube(user, pw);
    int32_t s = 0;
    ctl->get_ExecStatus(&s);
    return s;
  }
  std::string UploadAndWait(const std::string& path, const char* title, int32_t privacy) {
    const int before = events.putFile;
    EXPECT_EQ(ctl->PutYouTubeFile("Education", title, "math, week 1", "Intro \"one\"", path.c_str(), privacy),
              uploadctl::S_OK);
    EXPECT_TRUE(PumpUntil([&] { return events.putFile > before; }));
    std::string r;
    ctl->get_YouTubeReponse(&r);
    return r;
  }

  IsolatedSettings settings;
  testsupport::TempDir files;
  TestCertificates certs;
  TestServer site, plain;
  Events events;
  std::unique_ptr<Inorv2> ctl;
  int uploadStatus = 201;
  std::atomic<bool> holdReply{false}, replyHeld{false};
};

TEST_F(VideoSite, LoginCategoriesAndUpload) {
  // Without a login there is nowhere to send the video.
  const std::string video = files.Write("My Lecture.wmv", std::string(700000, 'v') + "end");
  EXPECT_EQ(UploadAndWait(video, "t", 0),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><putFile ver=\"2.0\"><errInfo>2101</errInfo></putFile>");
  EXPECT_TRUE(site.Requests().empty());

  EXPECT_EQ(Login("ann@example.org", "p w"), 1);
  const RawRequest login = site.Requests().back();
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.body, "Email=ann%40example.org&Passwd=p%20w&service=youtube&source=Brivanta");
  EXPECT_EQ(login.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(login.Header("User-Agent"), "norv");

  std::string cats;
  ctl->put_ExecStatus(0);
  ctl->GetYouTubeCategoryList(&cats);
  int32_t exec = 0;
  ctl->get_ExecStatus(&exec);
  EXPECT_EQ(exec, 1);
  EXPECT_EQ(cats, kCategories);

  EXPECT_EQ(UploadAndWait(video, "Sums & <products>", 1), "<entry><id>video:9</id></entry>");
  EXPECT_FALSE(events.offThread);
  int32_t p = 0;
  ctl->get_YouTubeUploadingProgress(&p);
  EXPECT_EQ(p, 100);
  const RawRequest up = site.Requests().back();
  EXPECT_EQ(up.Header("Authorization"), "GoogleLogin auth=TOKEN42");
  EXPECT_EQ(up.Header("X-GData-Key"), "key=KEY-123_abc");
  EXPECT_EQ(up.Header("Slug"), "My Lecture.wmv");
  EXPECT_EQ(up.Header("Content-Type"), "multipart/related; boundary=Br1vanta");
  EXPECT_EQ(up.Header("Content-Length"), std::to_string(up.body.size()));

  const std::string atomHead = "--Br1vanta\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n";
  ASSERT_EQ(up.body.substr(0, atomHead.size()), atomHead);
  const std::string videoHead = "--Br1vanta\r\nContent-Type: video/wmv\r\nContent-Transfer-Encoding: binary\r\n\r\n";
  const size_t vh = up.body.find(videoHead);
  ASSERT_NE(vh, std::string::npos);
  const std::string entry = up.body.substr(atomHead.size(), vh - atomHead.size());
  EXPECT_EQ(entry.substr(entry.size() - 28), "</media:group>\r\n</entry>\r\n\r\n");
  EXPECT_NE(entry.find("<yt:private/>\r\n</media:group>"), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(entry.c_str())) << entry;
  const pugi::xml_node group = doc.child("entry").child("media:group");
  EXPECT_STREQ(group.child_value("media:title"), "Sums & <products>");
  EXPECT_STREQ(group.child_value("media:description"), "Intro \"one\"");
  EXPECT_STREQ(group.child_value("media:category"), "Education");
  EXPECT_EQ(std::string(group.child("media:category").attribute("scheme").value()), plain.Url("/schemas/2007/categories.cat"));
  EXPECT_STREQ(group.child_value("media:keywords"), "math, week 1");
  EXPECT_EQ(up.body.substr(vh + videoHead.size()), std::string(700000, 'v') + "end\r\n--Br1vanta--");

  // No privacy, no private element; a refused upload gives its status.
  uploadStatus = 400;
  EXPECT_EQ(UploadAndWait(video, "t", 0),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><putFile ver=\"2.0\"><errInfo>400</errInfo></putFile>");
  EXPECT_EQ(site.Requests().back().body.find("<yt:private/>"), std::string::npos);
}

TEST_F(VideoSite, RefusedLoginKeepsTheTokenAndPlainHttpGetsNoPassword) {
  EXPECT_EQ(Login("ann", "right"), 1);
  EXPECT_EQ(Login("ann", "wrong"), 2);
  const std::string video = files.Write("v.wmv", "data");
  EXPECT_EQ(UploadAndWait(video, "t", 0), "<entry><id>video:9</id></entry>");
  EXPECT_EQ(site.Requests().back().Header("Authorization"), "GoogleLogin auth=TOKEN42");

  EXPECT_EQ(ctl->PutYouTubeFile(nullptr, "t", "k", "d", video.c_str(), 0), uploadctl::E_FAIL);

  // The account service named over plain http gets nothing.
  const size_t before = plain.Requests().size();
  ASSERT_TRUE(plat::SettingsStore::Write(uploadctl::kVideoSiteSection, uploadctl::kLoginUrlKey,
                                         plain.Url("/youtube/accounts/ClientLogin")));
  EXPECT_EQ(Login("ann", "right"), -1);
  EXPECT_EQ(plain.Requests().size(), before);
}

TEST_F(VideoSite, CancelledUploadFiresNothingAndSurvivesItsControl) {
  EXPECT_EQ(Login("ann", "right"), 1);
  const std::string video = files.Write("big.wmv", std::string(3000000, 'b'));
  site.HoldBodies([](const RawRequest& r) { return r.target == "/feeds/api/users/default/uploads"; });
  ASSERT_EQ(ctl->PutYouTubeFile("Education", "t", "k", "d", video.c_str(), 0), uploadctl::S_OK);
  ASSERT_TRUE(PumpUntil([&] { return site.HeldCount() == 1; }));
  ctl->CancelPutFile();
  // The host stops waiting and lets the control go at once.
  ctl->Unadvise(&events);
  ctl.reset();
  site.Release();
  ASSERT_TRUE(PumpUntil([&] { return site.CutCount() == 1; }));
  for (int i = 0; i < 50; ++i) plat::PumpMessages(), plat::Sleep(2);
  EXPECT_EQ(events.putFile, 0);
  EXPECT_TRUE(site.Requests().size() == 1u);  // the login only
}

TEST_F(VideoSite, CancelAfterTheLastByteStillBringsTheReplyAndItsEvent) {
  EXPECT_EQ(Login("ann", "right"), 1);
  const std::string video = files.Write("short.wmv", std::string(300000, 's'));
  holdReply = true;
  ASSERT_EQ(ctl->PutYouTubeFile("Education", "t", "k", "d", video.c_str(), 0), uploadctl::S_OK);
  ASSERT_TRUE(PumpUntil([&] { return replyHeld.load(); }));
  int32_t p = 0;
  ctl->get_UploadingProgress(&p);
  EXPECT_EQ(p, 100);
  ctl->CancelPutFile();
  for (int i = 0; i < 50; ++i) plat::PumpMessages(), plat::Sleep(2);
  holdReply = false;
  ASSERT_TRUE(PumpUntil([&] { return events.putFile == 1; }));
  std::string r;
  ctl->get_YouTubeReponse(&r);
  EXPECT_NE(r.find("video:9"), std::string::npos) << r;
  EXPECT_EQ(site.CutCount(), 0);
}

}  // namespace
