// Remote sources against servers on 127.0.0.1: lighttpd with byte ranges and
// split series, the cache, the media host's authorisation, and servers that
// answer wrongly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "loopback_server.h"
#include "player/authorise_media.h"
#include "player_rig.h"
#include "real_recording.h"
#include "temp_dir.h"
#include "web_server.h"

namespace {

using namespace playertest;
using zqplayer::PlayerEngine;

class SettingsHome {
 public:
  SettingsHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old, had_ = true;
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~SettingsHome() {
    if (had_) {
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  testsupport::TempDir dir_;
  std::string old_;
  bool had_ = false;
};

size_t CacheFiles(const std::string& folder) {
  size_t n = 0;
  for (const auto& f : std::filesystem::directory_iterator(folder)) n += f.path().extension() == ".zqs";
  return n;
}

bool SeekAndWait(PlayerRig& rig, int32_t t) {
  const int before = rig.Count(zqplayer::SeekFinishMessage);
  rig.engine().SetPos(t);
  return rig.PumpUntil([&] { return rig.Count(zqplayer::SeekFinishMessage) > before || !rig.errorTexts.empty(); }, 10000) &&
         rig.errorTexts.empty();
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingShape a, b;
    b.seed = 77;  // same size, other pictures
    ASSERT_TRUE(BuildRecording(a, recA_));
    ASSERT_TRUE(BuildRecording(b, recB_));
    docs_.Write("a/media.zq", recA_.bytes);
    docs_.Write("b/media.zq", recB_.bytes);
    if (!server_.Start(docs_.path())) GTEST_SKIP() << "lighttpd did not start: " << server_.Log();
  }
  Recording recA_, recB_;
  testsupport::TempDir docs_;
  testsupport::WebServer server_;
};

TEST_F(HttpTest, SeeksFillTheCacheKeyedBySource) {
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(server_.Url("/a/media.zq")), zqplayer::kStateOpen);
  ASSERT_TRUE(SeekAndWait(rig, 1000));
  EXPECT_TRUE(rig.Surface() == recA_.pictures.at(1024));
  ASSERT_TRUE(SeekAndWait(rig, 200));  // starts at 256
  EXPECT_TRUE(rig.Surface() == recA_.pictures.at(256));
  ASSERT_TRUE(rig.PumpUntil([&] { return e.decodedTime() >= 1984; }, 10000));  // every piece read
  const size_t afterA = CacheFiles(e.cacheFolder());
  EXPECT_GE(afterA, 3u);  // the header and at least two pieces

  // The second file has the same ranges, but none of the first one's bytes.
  ASSERT_EQ(e.SetFile(server_.Url("/b/media.zq")), zqplayer::kStateOpen);
  ASSERT_TRUE(SeekAndWait(rig, 1000));
  EXPECT_TRUE(rig.Surface() == recB_.pictures.at(1024));
  EXPECT_FALSE(recA_.pictures.at(1024) == recB_.pictures.at(1024));
  EXPECT_GT(CacheFiles(e.cacheFolder()), afterA);

  // Asked again, the first file's ranges come from the cache alone.
  server_.Stop();
  ASSERT_EQ(e.SetFile(server_.Url("/a/media.zq")), zqplayer::kStateOpen);
  ASSERT_TRUE(SeekAndWait(rig, 1000)) << (rig.errorTexts.empty() ? "" : rig.errorTexts[0]);
  EXPECT_TRUE(rig.Surface() == recA_.pictures.at(1024));
  EXPECT_EQ(e.GotoNextFrame(), -1);  // no frame steps on remote sources
}

TEST_F(HttpTest, SplitSeriesWithoutByteRanges) {
  // 0.bin holds the header, k.bin the key-frame interval k - 1.
  ZQ_Header h;
  std::memcpy(&h, recA_.bytes.data(), sizeof h);
  docs_.Write("split/0.bin", recA_.bytes.substr(0, zq::kHeaderSize));
  for (int32_t k = 0; k < h.indexCount; ++k) {
    const uint32_t from = h.index[k].offset;
    const uint32_t to = k + 1 < h.indexCount ? h.index[k + 1].offset : static_cast<uint32_t>(h.endOfData);
    docs_.Write("split/" + std::to_string(k + 1) + ".bin", recA_.bytes.substr(from, to - from));
  }
  for (const std::string& source : {server_.Url("/split/media.zq"), docs_.File("split/media.zq")}) {
    PlayerRig rig;
    PlayerEngine& e = rig.engine();
    e.SetShowCursor(false);
    e.SetByteRange(false);
    ASSERT_EQ(e.SetFile(source), zqplayer::kStateOpen) << source;
    ASSERT_TRUE(SeekAndWait(rig, 1600)) << source;
    EXPECT_TRUE(rig.Surface() == recA_.pictures.at(1536)) << source;
  }
}

TEST_F(HttpTest, ServerErrorsGiveTheErrorState) {
  testsupport::LoopbackServer odd;
  ASSERT_TRUE(odd.Start([&](const testsupport::SeenRequest& r, testsupport::ServerConnection& c) {
    if (r.target == "/whole.zq") {
      c.Send(testsupport::LoopbackServer::Reply(200, recA_.bytes));  // ignores the range
    } else if (r.target == "/short.zq") {
      // The asked range announced, then a few bytes of it and the end.
      const std::string range = r.Header("Range").substr(6);
      const size_t a = std::stoul(range), b = std::stoul(range.substr(range.find('-') + 1));
      c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(a) + "-" + std::to_string(b) +
             "/99999\r\nContent-Length: " + std::to_string(b - a + 1) + "\r\n\r\n" + recA_.bytes.substr(a, 10));
    } else {
      c.Send(testsupport::LoopbackServer::Reply(500, "no"));
    }
  }));
  testsupport::LoopbackServer gone;
  ASSERT_TRUE(gone.Start([](const testsupport::SeenRequest&, testsupport::ServerConnection&) {}));
  const std::string refused = gone.Url("/media.zq");
  gone.Stop();
  struct Case {
    std::string url;
    const char* text;
  } cases[] = {
      {server_.Url("/missing/media.zq"), "Error: HTTP Status Code 404"},
      {odd.Url("/broken.zq"), "Error: HTTP Status Code 500"},
      {odd.Url("/whole.zq"), "Error: HTTP server does not\nsupport byte-range access."},
      {odd.Url("/short.zq"), "Error: Network access\nerror or too slow."},
      {refused, "Error: Cannot load file\nfrom network."},
  };
  for (const auto& c : cases) {
    PlayerRig rig;
    EXPECT_EQ(rig.engine().SetFile(c.url), zqplayer::kStateNoHeader) << c.url;
    ASSERT_TRUE(rig.PumpUntil([&] { return !rig.errorTexts.empty(); }, 5000)) << c.url;
    EXPECT_EQ(rig.errorTexts[0], c.text) << c.url;
  }
}

// The media host lifts the lock of a remote file when it answers the number
// expected for the seed; otherwise the password is asked for.
TEST(HttpLock, MediaHostAuthorisation) {
  SettingsHome home;
  RecordingShape shape;
  shape.password = "pw";
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  uint32_t lockWord;
  std::memcpy(&lockWord, rec.bytes.data() + 56, 4);
  for (const bool honest : {true, false}) {
    testsupport::LoopbackServer host;
    ASSERT_TRUE(host.Start([&](const testsupport::SeenRequest& r, testsupport::ServerConnection& c) {
      if (r.method == "POST" && r.target.rfind("/auth_media_zq.php?path=my%20course/media.zq&seed=", 0) == 0) {
        const uint32_t seed = static_cast<uint32_t>(std::stoul(r.target.substr(r.target.rfind('=') + 1)));
        const uint32_t answer = zqplayer::AuthoriseAnswer(seed, lockWord, zqplayer::ReadAuthConstants()) + (honest ? 0 : 1);
        c.Send(testsupport::LoopbackServer::Reply(200, std::to_string(answer) + "\nok\n"));
      } else {
        c.Send(testsupport::ServeBytes(r, rec.bytes));
      }
    }));
    PlayerRig rig;
    rig.password = "wrong";
    EXPECT_EQ(rig.engine().SetFile(host.Url("/my%20course/media.zq")),
              honest ? zqplayer::kStateOpen : zqplayer::kStateWrongPassword);
    EXPECT_EQ(rig.asked, honest ? 0 : 1);
    bool sawAuth = false;
    for (const auto& r : host.Requests()) {
      if (r.method != "POST") continue;
      sawAuth = true;
      EXPECT_EQ(r.Header("User-Agent"), "zqPlayer");
      const int seed = std::stoi(r.target.substr(r.target.rfind('=') + 1));
      EXPECT_GE(seed, 0);
      EXPECT_LT(seed, 1000);
    }
    EXPECT_TRUE(sawAuth);
  }
}

}  // namespace
