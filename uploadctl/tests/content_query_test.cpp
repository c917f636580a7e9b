// Folder and version queries, form posts and their error replies, for both
// versions of the control, against the tests' content server.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <ctime>

#include "norv_host.h"
#include "plat/base/dynlib.h"
#include "test_content_site.h"

namespace {

using namespace norvtest;
using uploadctl::Inorv;
using uploadctl::Inorv2;

constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

class Queries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start());
    ctl = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
    ASSERT_NE(ctl, nullptr);
    ctl->Advise(&events);
  }
  void TearDown() override {
    if (ctl) ctl->Unadvise(&events);
  }
  std::string Wait(int Events::*counter) {
    const int before = events.*counter;
    EXPECT_TRUE(PumpUntil([&] { return events.*counter > before; }));
    std::string r;
    ctl->get_Response(&r);
    return r;
  }
  std::string Folder(const std::string& url, const char* exParam = "") {
    ctl->GetFolder(url.c_str(), "teacher", "pw", exParam);
    return Wait(&Events::folder);
  }
  std::vector<FormField> LastForm() {
    std::vector<FormField> f;
    EXPECT_TRUE(ParseForm(site.server.Requests().back().body, kFormBoundary, f));
    return f;
  }

  IsolatedSettings settings;
  ContentSite site;
  Events events;
  std::unique_ptr<Inorv2> ctl;
};

TEST_F(Queries, FolderQuerySendsItsFieldsAndKeepsTheReply) {
  std::string response;
  ctl->get_Response(&response);
  EXPECT_EQ(response, "");
  response = Folder(site.Url("/norv/getfolder/"), "tool=b.5&&folderid=3");
  EXPECT_FALSE(events.offThread);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(response.c_str()));
  EXPECT_STREQ(doc.select_node("/getFolder/errInfo").node().child_value(), "");
  EXPECT_STREQ(doc.select_node("/getFolder/folder/folder").node().attribute("name").value(), "Week 1");

  const RawRequest r = site.server.Requests().back();
  EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "POST /norv/getfolder/ HTTP/1.0");
  const auto f = LastForm();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name + "=" + f[0].value, "account=teacher");
  EXPECT_EQ(f[1].name + "=" + f[1].value, "password=pw");
  EXPECT_EQ(f[2].name + "=" + f[2].value, "tool=b.5");
  EXPECT_EQ(f[3].name + "=" + f[3].value, "folderid=3");
  EXPECT_EQ(r.body.substr(r.body.size() - 23), "3\r\n--Et0edqqs7_Qs79=$--");
}

TEST_F(Queries, VersionQueries) {
  // The plain query: a POST without body and without Content-Type.
  ctl->getVersion(site.Url("/norv/getVersion/?app=7").c_str());
  std::string response = Wait(&Events::version);
  EXPECT_EQ(response, kVersionReply);
  RawRequest r = site.server.Requests().back();
  EXPECT_EQ(r.method + " " + r.target, "POST /norv/getVersion/?app=7");
  EXPECT_EQ(r.Header("Content-Type"), "");
  EXPECT_EQ(r.body, "");

  ctl->GetVersion2(site.Url("/norv/getVersion/").c_str(), "", "", 1, 2, "8", "");
  EXPECT_EQ(Wait(&Events::version), kVersionReply);
  EXPECT_EQ(site.server.Requests().back().body, "");
  EXPECT_EQ(site.server.Requests().back().Header("Content-Type"), "");

  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "k" + std::to_string(i) + "=v&";
  ctl->GetVersion2(site.Url("/norv/getVersion/").c_str(), "teacher", "pw", 12, -5, "8.1", sixteen.c_str());
  EXPECT_EQ(Wait(&Events::version), kVersionReply);
  const auto f = LastForm();
  ASSERT_EQ(f.size(), 5u + 16u);
  const char* want[] = {"account=teacher", "password=pw", "folderID=12", "contentID=-5", "ver=8.1", "k0=v"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(f[i].name + "=" + f[i].value, want[i]);
  EXPECT_EQ(events.version, 3);
}

TEST_F(Queries, PostParametersBecomeFormFields) {
  struct Case {
    const char* param;
    std::vector<std::string> fields;
  } cases[] = {{"a%3d1%26b%3d2", {"a=1", "b=2"}}, {"x = 1", {"x=1"}}, {"a=1&b", {"a=1"}}, {"a%3D1", {}}};
  for (const auto& c : cases) {
    ctl->Post(site.Url("/norv/post/").c_str(), c.param);
    EXPECT_EQ(Wait(&Events::post), "<post><errInfo></errInfo></post>") << c.param;
    const RawRequest r = site.server.Requests().back();
    std::vector<FormField> f;
    ASSERT_TRUE(ParseForm(r.body, kFormBoundary, f)) << c.param;
    std::vector<std::string> got;
    for (auto& x : f) got.push_back(x.name + "=" + x.value);
    EXPECT_EQ(got, c.fields) << c.param;
    if (c.fields.empty()) {
      EXPECT_EQ(r.body, "");
    }
  }
}

TEST_F(Queries, ErrorRepliesGiveTheirCodes) {
  site.SetQueryStatus(201);
  EXPECT_EQ(Folder(site.Url("/norv/getfolder/")), kFolderReply);  // 201 is success here

  site.SetQueryStatus(500);
  EXPECT_EQ(Folder(site.Url("/norv/getfolder/")), std::string(kDecl) + "<getFolder ver=\"2.0\"><errInfo>500</errInfo></getFolder>");
  ctl->getVersion(site.Url("/norv/getVersion/").c_str());
  EXPECT_EQ(Wait(&Events::version), std::string(kDecl) + "<getVersion ver=\"2.0\"><errInfo>500</errInfo></getVersion>");
  ctl->Post(site.Url("/norv/post/").c_str(), "a=1");
  EXPECT_EQ(Wait(&Events::post), std::string(kDecl) + "<post ver=\"2.0\"><errInfo>500</errInfo></post>");

  // Nothing listens on a port whose server has stopped.
  ContentSite gone;
  ASSERT_TRUE(gone.Start());
  const std::string deadFolder = gone.Url("/norv/getfolder/"), deadVersion = gone.Url("/norv/getVersion/");
  gone.server.Stop();
  EXPECT_EQ(Folder(deadFolder), std::string(kDecl) + "<getFolder ver=\"2.0\"><errInfo>0</errInfo></getFolder>");
  ctl->GetVersion2(deadVersion.c_str(), "teacher", "pw", 1, 2, "8", "");
  EXPECT_EQ(Wait(&Events::version), std::string(kDecl) + "<getVersion ver=\"2.0\"><errInfo>0</errInfo></getVersion>");

  // Over-long input and unusable URLs are refused before anything is sent.
  const size_t sent = site.server.Requests().size();
  const std::string longHost = "http://" + std::string(300, 'h') + "/norv/getVersion/";
  const std::string longPair = "url=" + std::string(64, 'u');
  struct Case {
    std::function<void()> call;
    int Events::*counter;
    std::string reply;
  } cases[] = {
      {[&] { ctl->getVersion(longHost.c_str()); }, &Events::version, "<getVersion ver=\"2.0\"><errInfo>1001</errInfo></getVersion>"},
      {[&] { ctl->getVersion("ftp://127.0.0.1/x"); }, &Events::version, "<getVersion ver=\"2.0\"><errInfo>1001</errInfo></getVersion>"},
      {[&] { ctl->GetFolder(site.Url("/norv/getfolder/").c_str(), "a", "b", longPair.c_str()); }, &Events::folder,
       "<getFolder ver=\"2.0\"><errInfo>666</errInfo></getFolder>"},
      {[&] { ctl->GetFolder(site.Url("/norv/getfolder/").c_str(), "a", "b", "novalue"); }, &Events::folder,
       "<getFolder ver=\"2.0\"><errInfo>666</errInfo></getFolder>"},
      {[&] { ctl->Post(site.Url("/norv/post/").c_str(), std::string(128, 'p').c_str()); }, &Events::post,
       "<post ver=\"2.0\"><errInfo>1001</errInfo></post>"},
      {[&] { ctl->Post(site.Url("/norv/post/").c_str(), "a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9&j=10"); }, &Events::post,
       "<post ver=\"2.0\"><errInfo>1001</errInfo></post>"},
  };
  for (const auto& c : cases) {
    c.call();
    EXPECT_EQ(Wait(c.counter), std::string(kDecl) + c.reply);
  }
  EXPECT_EQ(site.server.Requests().size(), sent);
}

class FirstVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.Start());
    ctl = MakeControl<Inorv>(uploadctl::kNorvProgId, "libzqnorv.so");
    ASSERT_NE(ctl, nullptr);
    ctl->Advise(&events);
  }
  void TearDown() override {
    if (ctl) ctl->Unadvise(&events);
  }
  std::string Response() {
    std::string r;
    ctl->get_Response(&r);
    return r;
  }
  IsolatedSettings settings;
  testsupport::TempDir files;
  ContentSite site;
  Events events;
  std::unique_ptr<Inorv> ctl;
};

TEST_F(FirstVersion, OnlyStatus200IsSuccess) {
  site.SetQueryStatus(201);
  ctl->GetFolder(site.Url("/norv/getfolder/").c_str(), "teacher", "pw");
  ASSERT_TRUE(PumpUntil([&] { return events.folder == 1; }));
  EXPECT_EQ(Response(), std::string(kDecl) + "<getFolder ver=\"2.0\"><errInfo>201</errInfo></getFolder>");
  std::vector<FormField> f;
  ASSERT_TRUE(ParseForm(site.server.Requests().back().body, kFormBoundary, f));
  ASSERT_EQ(f.size(), 2u);

  // Fields wider than the first version's are refused unsent.
  ctl->GetVersion2(site.Url("/norv/getVersion/").c_str(), std::string(20, 'a').c_str(), "pw", 1, 2, "8");
  ASSERT_TRUE(PumpUntil([&] { return events.version == 1; }));
  EXPECT_EQ(Response(), std::string(kDecl) + "<getVersion ver=\"2.0\"><errInfo>1001</errInfo></getVersion>");
  EXPECT_EQ(site.server.Requests().size(), 1u);
}

TEST_F(FirstVersion, UploadCountsARefusedOrUnreadableBlockAsSentAndGoesOn) {
  using F = ContentSite::Fault;
  std::string data(1100000, 'z');
  for (size_t i = 0; i < data.size(); i += 997) data[i] = static_cast<char>('a' + i % 26);
  const std::string path = files.Write("course.zip", data);
  const std::string rest = data.substr(524288);
  struct Case {
    const char* what;
    ContentSite::FaultScript script;
    std::string stored;    // what the server keeps of the finished session
  } cases[] = {
      {"first block refused", [](int seq, int a) { return seq == 0 && a == 0 ? F::Status500 : F::None; }, rest},
      {"first block answered with no HTTP reply", [](int seq, int a) { return seq == 0 && a == 0 ? F::NotHttp : F::None; },
       rest},
  };
  size_t requestsBefore = 0, finishedBefore = 0;
  for (const auto& c : cases) {
    // The session id counts seconds: each case gets a session of its own.
    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) == start) plat::Sleep(20);
    site.SetFaults(c.script);
    const int before = events.putFile;
    ctl->PutFile(site.Url("/norv/putFile/").c_str(), "teacher", "pw", 12, 34, path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return events.putFile == before + 1; })) << c.what;
    // Three blocks, each sent once: nothing is sent again.
    const auto reqs = site.server.Requests();
    EXPECT_EQ(reqs.size() - requestsBefore, 3u) << c.what;
    const auto fin = site.Finished();
    ASSERT_EQ(fin.size() - finishedBefore, 1u) << c.what << ": " << Response();
    const std::string stored = site.Stored(fin.back());
    EXPECT_TRUE(stored == c.stored) << c.what << ": " << stored.size() << " bytes kept";
    EXPECT_EQ(fin.back().size(), 10u);  // seconds since 1970, nothing after them
    EXPECT_NE(Response().find("<contentID>77</contentID>"), std::string::npos) << c.what << ": " << Response();
    std::vector<FormField> f;
    ASSERT_TRUE(ParseForm(reqs.back().body, kFormBoundary, f));
    std::vector<std::string> names;
    for (auto& x : f) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{"account", "password", "folderID", "contentID", "sessID", "sessFinish",
                                               "norvfile"}));
    int32_t p = 0;
    ctl->get_UploadingProgress(&p);
    EXPECT_EQ(p, 100);
    requestsBefore = reqs.size();
    finishedBefore = fin.size();
  }
}

TEST_F(FirstVersion, RefusedLastBlockLeavesItsErrorReply) {
  using F = ContentSite::Fault;
  const std::string path = files.Write("course.zip", std::string(600000, 'q'));
  site.SetFaults([](int seq, int) { return seq == 1 ? F::Status500 : F::None; });
  ctl->PutFile(site.Url("/norv/putFile/").c_str(), "teacher", "pw", 12, 34, path.c_str());
  ASSERT_TRUE(PumpUntil([&] { return events.putFile == 1; }));
  EXPECT_EQ(site.server.Requests().size(), 2u);
  EXPECT_TRUE(site.Finished().empty());
  EXPECT_EQ(Response(), std::string(kDecl) + "<putFile ver=\"2.0\"><errInfo>500</errInfo></putFile>");
}

}  // namespace

namespace {

// Each library registers both of its ProgIDs, and only its own.
TEST(Registration, EachLibraryServesItsOwnProgIds) {
  struct Case {
    const char* library;
    const char* progIds[2];
    const char* foreign;
  } cases[] = {{"libzqnorv2.so", {uploadctl::kNorv2ProgId, uploadctl::kNorv2ProgIdVersion}, uploadctl::kNorvProgId},
               {"libzqnorv.so", {uploadctl::kNorvProgId, uploadctl::kNorvProgIdVersion}, uploadctl::kNorv2ProgId}};
  for (const auto& c : cases) {
    plat::DynLib lib;
    ASSERT_EQ(lib.Load(c.library), plat::BindStatus::Ok) << c.library;
    int32_t (*reg)() = nullptr;
    plat::com::ComObject* (*create)(const char*) = nullptr;
    ASSERT_EQ(lib.Bind("DllRegisterServer", reg), plat::BindStatus::Ok);
    ASSERT_EQ(lib.Bind("BrvCreateObject", create), plat::BindStatus::Ok);
    plat::com::UnregisterClass(c.progIds[0]);
    plat::com::UnregisterClass(c.progIds[1]);
    EXPECT_EQ(reg(), 1);
    for (const char* id : c.progIds) {
      plat::com::CreateStatus st;
      EXPECT_NE(plat::com::CreateObject(id, &st), nullptr) << id << " " << static_cast<int>(st);
    }
    EXPECT_EQ(create(c.foreign), nullptr);
  }
  auto v1 = plat::com::CreateObjectAs<uploadctl::Inorv>(uploadctl::kNorvProgIdVersion);
  EXPECT_NE(v1, nullptr);
  EXPECT_EQ(plat::com::CreateObjectAs<uploadctl::Inorv2>(uploadctl::kNorvProgIdVersion), nullptr);
}

}  // namespace
