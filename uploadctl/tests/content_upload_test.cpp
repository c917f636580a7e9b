// The second control against the tests' content server on 127.0.0.1: block
// uploads byte for byte, retries, URL tag, cancel, and TLS.
#include <gtest/gtest.h>

#include <algorithm>

#include "norv_host.h"
#include "test_content_site.h"

namespace {

using namespace norvtest;
using uploadctl::Inorv2;

std::string Pattern(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>('a' + (x >> 16) % 26);  // never the form's boundary
  }
  return s;
}

class ContentUpload : public ::testing::Test {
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
  // Runs PutFile to its event; progress polled on the way must never fall.
  void Upload(const std::string& url, const std::string& path) {
    const int before = events.putFile;
    ASSERT_EQ(ctl->PutFile(url.c_str(), "teacher", "s3cret", 12, 34, path.c_str()), uploadctl::S_OK);
    int last = 0;
    ASSERT_TRUE(PumpUntil([&] {
      int32_t p = 0;
      ctl->get_UploadingProgress(&p);
      EXPECT_GE(p, last);
      last = p;
      return events.putFile > before;
    }));
  }
  std::string Response() {
    std::string r;
    ctl->get_Response(&r);
    return r;
  }
  std::vector<RawRequest> Blocks() {
    std::vector<RawRequest> out;
    for (auto& r : site.server.Requests())
      if (r.target.rfind("/norv/putFile", 0) == 0) out.push_back(r);
    return out;
  }

  IsolatedSettings settings;
  testsupport::TempDir files;
  ContentSite site;
  Events events;
  std::unique_ptr<Inorv2> ctl;
};

TEST_F(ContentUpload, FileGoesUpInBlocksWithSessionAndUrlTag) {
  // Extra parameters of the folder query go with every block.
  ctl->GetFolder(site.Url("/norv/getfolder/").c_str(), "teacher", "s3cret", "tool=b.5&url=a=b");
  ASSERT_TRUE(PumpUntil([&] { return events.folder == 1; }));

  const std::string data = Pattern(1500000);
  Upload(site.Url("/norv/putFile/"), files.Write("course.zip", data));
  EXPECT_FALSE(events.offThread);
  int32_t progress = 0;
  ctl->get_UploadingProgress(&progress);
  EXPECT_EQ(progress, 100);
  EXPECT_NE(Response().find("<contentID>77</contentID>"), std::string::npos) << Response();

  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_EQ(site.Finished().size(), 1u);
  const std::string sess = site.Finished()[0];
  EXPECT_EQ(site.Stored(sess), data);
  EXPECT_EQ(sess.size(), 19u);
  EXPECT_EQ(sess.find_first_not_of("0123456789"), std::string::npos);

  const size_t sizes[] = {524288, 524288, 1500000 - 2 * 524288};
  const char* finish[] = {"", "", "yes"};
  for (size_t i = 0; i < blocks.size(); ++i) {
    const RawRequest& r = blocks[i];
    EXPECT_EQ(r.method + " " + r.target + " " + r.version,
              i == 0 ? "POST /norv/putFile/ HTTP/1.0" : "POST /norv/putFilet7/ HTTP/1.0");
    EXPECT_EQ(r.Header("User-Agent"), "norv");
    EXPECT_EQ(r.Header("Content-Type"), "multipart/form-data; boundary=Et0edqqs7_Qs79=$");
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    std::vector<FormField> f;
    ASSERT_TRUE(ParseForm(r.body, kFormBoundary, f));
    std::vector<std::string> names;
    for (auto& x : f) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{"account", "password", "folderID", "contentID", "sessID", "seqno",
                                               "sessFinish", "blockSize", "tool", "url", "norvfile"}));
    EXPECT_EQ(FieldValue(f, "folderID"), "12");
    EXPECT_EQ(FieldValue(f, "contentID"), "34");
    EXPECT_EQ(FieldValue(f, "sessID"), sess);
    EXPECT_EQ(FieldValue(f, "seqno"), std::to_string(i));
    EXPECT_EQ(FieldValue(f, "sessFinish"), finish[i]);
    EXPECT_EQ(FieldValue(f, "blockSize"), std::to_string(sizes[i]));
    EXPECT_EQ(FieldValue(f, "url"), "a=b");
    EXPECT_EQ(f.back().value.size(), sizes[i]);
  }
  // The exact bytes the protocol fixes, at both ends of a body.
  const std::string& b = blocks[0].body;
  const std::string firstPart =
      "--Et0edqqs7_Qs79=$\r\nContent-Disposition: form-data;name=\"account\"\r\n\r\nteacher\r\n--Et0edqqs7_Qs79=$\r\n";
  EXPECT_EQ(b.substr(0, firstPart.size()), firstPart);
  const std::string fileHead =
      "--Et0edqqs7_Qs79=$\r\nContent-Disposition: multipart/form-data;name=\"norvfile\"; "
      "filename=\"norvfile.zip\"\r\nContent-Transfer-encoding: Binary\r\n\r\n";
  EXPECT_EQ(b.substr(b.size() - 524288 - 22 - fileHead.size(), fileHead.size()), fileHead);
  EXPECT_EQ(b.substr(b.size() - 22), "\r\n--Et0edqqs7_Qs79=$--");
}

TEST_F(ContentUpload, BlockSizesAtTheEdges) {
  struct Case {
    size_t size;
    std::vector<std::string> blockSizes;
  } cases[] = {{0, {"0"}}, {1048576, {"524288", "524288"}}, {600000, {"524288", "75712"}}};
  size_t seen = 0;
  for (const auto& c : cases) {
    const std::string data = Pattern(c.size, static_cast<unsigned>(c.size));
    Upload(site.Url("/norv/putFile/"), files.Write("f" + std::to_string(c.size), data));
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), seen + c.blockSizes.size()) << c.size;
    for (size_t i = 0; i < c.blockSizes.size(); ++i) {
      std::vector<FormField> f;
      ASSERT_TRUE(ParseForm(blocks[seen + i].body, kFormBoundary, f));
      EXPECT_EQ(FieldValue(f, "blockSize"), c.blockSizes[i]) << c.size;
      EXPECT_EQ(FieldValue(f, "sessFinish"), i + 1 == c.blockSizes.size() ? "yes" : "") << c.size;
    }
    seen = blocks.size();
    ASSERT_EQ(site.Finished().size(), static_cast<size_t>(&c - cases) + 1);
    EXPECT_EQ(site.Stored(site.Finished().back()), data) << c.size;
    int32_t p = 0;
    ctl->get_UploadingProgress(&p);
    EXPECT_EQ(p, 100) << c.size;
  }
}

TEST_F(ContentUpload, FailedAttemptsAreRetriedAndNeverCountedAsSent) {
  using F = ContentSite::Fault;
  struct Case {
    const char* what;
    ContentSite::FaultScript script;
    size_t blockRequests;
    bool finished;
    std::string responseHas;
  } cases[] = {
      {"refused, then no tag, then fine",
       [](int seq, int a) { return seq == 1 && a == 0 ? F::Status500 : seq == 1 && a == 1 ? F::NoTag : F::None; }, 5,
       true, "<contentID>77</contentID>"},
      {"an empty reply is a failed attempt", [](int seq, int a) { return seq == 0 && a == 0 ? F::Empty : F::None; },
       4, true, "<contentID>77</contentID>"},
      {"three refusals end the upload", [](int seq, int) { return seq == 1 ? F::Status500 : F::None; }, 4, false,
       "<putFile ver=\"2.0\"><errInfo>500</errInfo></putFile>"},
      {"three replies without tag: the server's reply stays", [](int seq, int) { return seq == 0 ? F::NoTag : F::None; },
       3, false, "<putFile><errInfo></errInfo></putFile>"},
      // The request was open and its block went out: a failure to end it.
      {"three replies that are not HTTP", [](int seq, int) { return seq == 1 ? F::NotHttp : F::None; }, 4, false,
       "<PutFile><errInfo>1003</errInfo></PutFile>"},
  };
  const std::string data = Pattern(1200000);
  const std::string path = files.Write("course.zip", data);
  size_t before = 0, finishedBefore = 0;
  for (const auto& c : cases) {
    site.SetFaults(c.script);
    Upload(site.Url("/norv/putFile/"), path);
    const size_t now = Blocks().size();
    EXPECT_EQ(now - before, c.blockRequests) << c.what;
    before = now;
    EXPECT_NE(Response().find(c.responseHas), std::string::npos) << c.what << ": " << Response();
    const auto fin = site.Finished();
    EXPECT_EQ(fin.size() - finishedBefore, c.finished ? 1u : 0u) << c.what;
    if (c.finished) {
      EXPECT_EQ(site.Stored(fin.back()), data) << c.what;
    }
    finishedBefore = fin.size();
  }
}

TEST_F(ContentUpload, CancelInTheMiddleOfABlock) {
  struct Case {
    std::string cancelReply;
    std::string response;
  } cases[] = {
      {"", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><putFile ver=\"2.0\"><errInfo>1004</errInfo></putFile>"},
      {"<putFile><errInfo>9</errInfo></putFile>", "<putFile><errInfo>9</errInfo></putFile>"},
  };
  const std::string path = files.Write("course.zip", Pattern(1500000));
  for (const auto& c : cases) {
    site.SetCancelReply(c.cancelReply);
    site.server.HoldBodies([](const RawRequest& r) { return r.target == "/norv/putFilet7/"; });
    const int before = events.putFile;
    const int heldBefore = site.server.HeldCount();
    ctl->PutFile(site.Url("/norv/putFile/").c_str(), "teacher", "s3cret", 1, 2, path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return site.server.HeldCount() > heldBefore; }));
    ctl->CancelPutFile();
    ASSERT_TRUE(PumpUntil([&] { return events.putFile > before; }));
    site.server.Release();
    EXPECT_EQ(Response(), c.response);
    ASSERT_FALSE(site.Cancelled().empty());
    EXPECT_TRUE(site.Finished().empty());
    int32_t p = 0;
    ctl->get_UploadingProgress(&p);
    EXPECT_LT(p, 70);  // no byte of the third block went out
  }
  // The held block, released after the cancel, may be kept after it.
  const std::vector<RawRequest> requests = site.server.Requests();
  const auto last = std::find_if(requests.rbegin(), requests.rend(), [](const RawRequest& r) {
    std::vector<FormField> fields;
    if (!ParseForm(r.body, kFormBoundary, fields)) return false;
    return std::any_of(fields.begin(), fields.end(),
                       [](const FormField& x) { return x.name == "sessFinish" && x.value == "cancel"; });
  });
  ASSERT_NE(last, requests.rend());
  const RawRequest cancel = *last;
  EXPECT_EQ(cancel.target, "/norv/putFile/");
  std::vector<FormField> f;
  ASSERT_TRUE(ParseForm(cancel.body, kFormBoundary, f));
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].name, "sessID");
  EXPECT_EQ(f[1].name + "=" + f[1].value, "sessFinish=cancel");
  // No file part: the closing delimiter has no CR LF of its own.
  EXPECT_EQ(cancel.body.substr(cancel.body.size() - 28), "cancel\r\n--Et0edqqs7_Qs79=$--");
}

TEST_F(ContentUpload, MissingFileAndTooManyExtraPairs) {
  Upload(site.Url("/norv/putFile/"), files.File("absent.zip"));
  EXPECT_EQ(Response(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><putFile ver=\"2.0\"><errInfo>1002</errInfo></putFile>");

  std::string pairs;
  for (int i = 0; i < 17; ++i) pairs += "p" + std::to_string(i) + "=v&";
  ctl->GetFolder(site.Url("/norv/getfolder/").c_str(), "a", "b", pairs.c_str());
  ASSERT_TRUE(PumpUntil([&] { return events.folder == 1; }));
  EXPECT_NE(Response().find("<getFolder ver=\"2.0\"><errInfo>666</errInfo>"), std::string::npos);
  Upload(site.Url("/norv/putFile/"), files.Write("x.zip", "abc"));
  EXPECT_NE(Response().find("<putFile ver=\"2.0\"><errInfo>666</errInfo>"), std::string::npos);
  EXPECT_TRUE(site.server.Requests().empty());
}

class TlsUpload : public ContentUpload {
 protected:
  void SetUp() override {}
};

TEST_F(TlsUpload, HttpsServerWithTrustedAndUntrustedCertificates) {
  TestCertificates trusted, other;
  ASSERT_TRUE(trusted.Make(files.path(), "a-"));
  ASSERT_TRUE(other.Make(files.path(), "b-"));
  ASSERT_TRUE(plat::SettingsStore::Write(uploadctl::kUploadSection, uploadctl::kCaFileKey, trusted.caFile));
  ctl = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
  ASSERT_NE(ctl, nullptr);
  ctl->Advise(&events);

  ASSERT_TRUE(site.Start(trusted.certFile, trusted.keyFile));
  const std::string data = Pattern(700000);
  Upload(site.Url("/norv/putFile/", true), files.Write("course.zip", data));
  ASSERT_EQ(site.Finished().size(), 1u) << Response();
  EXPECT_EQ(site.Stored(site.Finished()[0]), data);

  // A server whose certificate no trusted authority signed gets nothing.
  ContentSite stranger;
  ASSERT_TRUE(stranger.Start(other.certFile, other.keyFile));
  Upload(stranger.Url("/norv/putFile/", true), files.File("course.zip"));
  EXPECT_EQ(Response(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PutFile><errInfo>0</errInfo></PutFile>");
  EXPECT_TRUE(stranger.server.Requests().empty());
  ctl->GetFolder(stranger.Url("/norv/getfolder/", true).c_str(), "teacher", "s3cret", "");
  ASSERT_TRUE(PumpUntil([&] { return events.folder == 1; }));
  EXPECT_NE(Response().find("<errInfo>0</errInfo>"), std::string::npos);
  EXPECT_TRUE(stranger.server.Requests().empty());
}

}  // namespace
