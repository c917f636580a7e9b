// Servers that misbehave on purpose: endless replies, byte-range-less
// servers whose files never end, servers that drip, live streams that run
// ahead of the decoder.  Each case ends within its deadline with bounded
// memory; the ones that would otherwise take gigabytes run in a child with
// a capped address space.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "child_process.h"
#include "loopback_server.h"
#include "player/chapters.h"
#include "player_rig.h"
#include "real_recording.h"
#include "resident_memory.h"
#include "temp_dir.h"

namespace {

using namespace playertest;
using testsupport::LoopbackServer;
using testsupport::SeenRequest;
using testsupport::ServerConnection;

// Gigabytes in a few seconds on loopback, yet a case that fails still ends.
constexpr int kFloodSeconds = 25;

void Flood(ServerConnection& c) {
  const std::string chunk(64 * 1024, '7');
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFloodSeconds);
  while (!c.stopping() && std::chrono::steady_clock::now() < until && c.Send(chunk)) {
  }
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// Prints what the parent checks: how long, how much memory at the peak,
// what state.
int Report(int64_t ms, int64_t grown, int32_t state) {
  std::printf("ms=%lld grown=%lld state=%d\n", static_cast<long long>(ms), static_cast<long long>(grown >> 20), state);
  return 0;
}

TEST_CHILD(endless_authorisation) {
  testsupport::LimitAddressSpace(2ull << 30);
  RecordingShape shape;
  shape.password = "pw";
  Recording rec;
  if (!BuildRecording(shape, rec)) return 2;
  LoopbackServer host;
  if (!host.Start([&](const SeenRequest& r, ServerConnection& c) {
        if (r.method == "POST") {
          if (c.Send("HTTP/1.0 200 OK\r\n\r\n")) Flood(c);
        } else {
          c.Send(testsupport::ServeBytes(r, rec.bytes));
        }
      }))
    return 2;
  PlayerRig rig;
  rig.password = "wrong";
  const int64_t rss0 = testsupport::ResidentBytes();
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t state = rig.engine().SetFile(host.Url("/course/media.zq"));
  return Report(ElapsedMs(t0), testsupport::PeakResidentBytes() - rss0, state);
}

// Without byte ranges the header comes from "0.bin", read from its start; a
// server whose 0.bin never ends must not be read past the header.
TEST_CHILD(endless_split_header) {
  testsupport::LimitAddressSpace(2ull << 30);
  Recording rec;
  if (!BuildRecording(RecordingShape{}, rec)) return 2;
  ZQ_Header h;
  std::memcpy(&h, rec.bytes.data(), sizeof h);
  LoopbackServer server;
  if (!server.Start([&](const SeenRequest& r, ServerConnection& c) {
        if (r.target == "/split/0.bin") {
          if (c.Send("HTTP/1.0 200 OK\r\n\r\n") && c.Send(rec.bytes.substr(0, zq::kHeaderSize))) Flood(c);
          return;
        }
        const int32_t k = std::atoi(r.target.c_str() + 7) - 1;
        if (k < 0 || k >= h.indexCount) {
          c.Send(LoopbackServer::Reply(404, ""));
          return;
        }
        const uint32_t from = h.index[k].offset;
        const uint32_t to = k + 1 < h.indexCount ? h.index[k + 1].offset : static_cast<uint32_t>(h.endOfData);
        c.Send(LoopbackServer::Reply(200, rec.bytes.substr(from, to - from)));
      }))
    return 2;
  PlayerRig rig;
  rig.engine().SetByteRange(false);
  const int64_t rss0 = testsupport::ResidentBytes();
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t state = rig.engine().SetFile(server.Url("/split/media.zq"));
  return Report(ElapsedMs(t0), testsupport::PeakResidentBytes() - rss0, state);
}

struct Outcome {
  int64_t ms = -1, grownMb = -1;
  int32_t state = -99;
};

Outcome RunCase(const char* name) {
  std::string out;
  const int code = testsupport::RunChild(name, {}, &out);
  Outcome o;
  long long ms = 0, grown = 0;
  int state = 0;
  if (code == 0 && std::sscanf(out.c_str(), "ms=%lld grown=%lld state=%d", &ms, &grown, &state) == 3) {
    o.ms = ms;
    o.grownMb = grown;
    o.state = state;
  }
  return o;
}

TEST(HostileServer, EndlessAuthorisationReplyIsNoAnswer) {
  const Outcome o = RunCase("endless_authorisation");
  ASSERT_GE(o.ms, 0) << "the child failed (out of memory?)";
  EXPECT_EQ(o.state, zqplayer::kStateWrongPassword);
  EXPECT_LT(o.ms, 15000);
  EXPECT_LT(o.grownMb, 64);
}

TEST(HostileServer, SplitHeaderReadStopsAtTheHeader) {
  const Outcome o = RunCase("endless_split_header");
  ASSERT_GE(o.ms, 0) << "the child failed (out of memory?)";
  EXPECT_EQ(o.state, zqplayer::kStateOpen);
  EXPECT_LT(o.ms, 10000);
  EXPECT_LT(o.grownMb, 64);
}

// A byte every two seconds never trips the stall limit; the header read
// still gives up within its deadline, with the slow-network error.
TEST(HostileServer, DrippingHeaderEndsWithinItsDeadline) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& r, ServerConnection& c) {
    // The asked range announced as asked, for the first read and each resume.
    const std::string range = r.Header("Range").substr(6);
    const long from = std::atol(range.c_str());
    if (!c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                "-4095/99999\r\nContent-Length: " + std::to_string(4096 - from) + "\r\n\r\n"))
      return;
    for (int i = 0; i < 60 && !c.stopping() && c.Send("x"); ++i) plat::Sleep(2000);
  }));
  PlayerRig rig;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.engine().SetFile(server.Url("/drip/media.zq")), zqplayer::kStateNoHeader);
  const int64_t ms = ElapsedMs(t0);
  EXPECT_LT(ms, 25000);
  ASSERT_TRUE(rig.PumpUntil([&] { return !rig.errorTexts.empty(); }, 5000));
  EXPECT_EQ(rig.errorTexts[0], "Error: Network access\nerror or too slow.");
}

// A live source that sends far faster than anything decodes: the bytes kept
// stay near the largest record, the stream is held back, and stopping ends it.
TEST(HostileServer, LiveStreamAheadOfTheDecoderStaysBounded) {
  Recording rec;
  ASSERT_TRUE(BuildRecording(RecordingShape{}, rec));
  std::string header = rec.bytes.substr(0, zq::kHeaderSize);
  std::atomic<int64_t> sent{0};
  LoopbackServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, ServerConnection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + header)) return;
    // One long AUDIO-tagged record after another, never played.
    const std::string chunk(64 * 1024, '\0');
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFloodSeconds);
    while (!c.stopping() && std::chrono::steady_clock::now() < until && c.Send(chunk)) sent += chunk.size();
  }));
  PlayerRig rig;
  zqplayer::PlayerEngine& e = rig.engine();
  const int64_t rss0 = testsupport::ResidentBytes();
  ASSERT_EQ(e.SetFile(server.Url("/Brivanta.Live/lesson/media.zq")), zqplayer::kStateOpen);
  int64_t peak = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (ElapsedMs(t0) < 8000) {
    peak = std::max(peak, testsupport::ResidentBytes() - rss0);
    if (peak > (512 << 20)) break;  // failed already; do not page the machine
    plat::Sleep(50);
  }
  EXPECT_LT(peak, 128 << 20) << "sent " << (sent.load() >> 20) << " MB";
  const auto t1 = std::chrono::steady_clock::now();
  e.StopPlayback();
  rig.engine().SetFile("");  // closes the live source
  EXPECT_LT(ElapsedMs(t1), 5000);
}

// The chapter file of a URL: an endless reply is refused at the size limit,
// and the stop callback ends a silent one at once.
TEST(HostileServer, ChapterFileReadIsBoundedAndStoppable) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& r, ServerConnection& c) {
    if (r.target == "/endless/project.xml") {
      if (c.Send("HTTP/1.0 200 OK\r\n\r\n<items>")) Flood(c);
    } else {
      while (!c.stopping()) plat::Sleep(10);
    }
  }));
  const int64_t rss0 = testsupport::ResidentBytes();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(zqplayer::ReadChapterFile(server.Url("/endless/project.xml")).has_value());
  EXPECT_LT(ElapsedMs(t0), 10000);
  EXPECT_LT(testsupport::ResidentBytes() - rss0, 64 << 20);

  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    plat::Sleep(300);
    stop = true;
  });
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(zqplayer::ReadChapterFile(server.Url("/silent/project.xml"), [&] { return stop.load(); }).has_value());
  stopper.join();
  EXPECT_LT(ElapsedMs(t0), 3000);
}

}  // namespace
