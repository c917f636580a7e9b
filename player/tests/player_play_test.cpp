// Playing with sound through the test PulseAudio server: pictures at their
// times, the sound at the speakers' monitor in step with them, the clock at
// the end; the same over HTTP from lighttpd and from a live stream that grows
// while it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "loopback_server.h"
#include "plat/audio/audio.h"
#include "player_rig.h"
#include "real_recording.h"
#include "temp_dir.h"
#include "web_server.h"

namespace {

using namespace playertest;
using zqplayer::PlayerEngine;

bool SoundServer() {
  std::string monitor;
  return plat::audio::DefaultSinkMonitor(monitor);
}

#define REQUIRE_SOUND() \
  if (!SoundServer()) GTEST_SKIP() << "no PulseAudio server"

// Listens to the speakers' monitor and notes when the sound first gets loud.
class Listener {
 public:
  bool Start() {
    std::string monitor;
    if (!plat::audio::DefaultSinkMonitor(monitor)) return false;
    plat::audio::Format f;
    stream_ = plat::audio::CaptureStream::Open(monitor, f, 320, [this](const plat::audio::CapturedBlock& b) {
      const int16_t* s = reinterpret_cast<const int16_t*>(b.data);
      int peak = 0;
      for (uint32_t i = 0; i < b.bytes / 2; ++i) peak = std::max(peak, std::abs(int{s[i]}));
      const uint32_t from = notBefore_.load();
      const bool counted = from == 0 || static_cast<int32_t>(b.tick - from) >= 0;
      if (peak > 3000 && counted && loudTick_ == 0) loudTick_ = b.tick - 5;  // the block's middle
    });
    return stream_ && stream_->Start();
  }
  void Stop() {
    if (stream_) stream_->Stop();
  }
  uint32_t loudTick() const { return loudTick_; }
  // A monitor that just opened can hand out what an earlier test left in
  // the sink: sound before this tick is not this test's.
  void IgnoreBefore(uint32_t tick) { notBefore_ = tick; }

 private:
  std::unique_ptr<plat::audio::CaptureStream> stream_;
  std::atomic<uint32_t> loudTick_{0};
  std::atomic<uint32_t> notBefore_{0};
};

// Every presented picture is the recording's picture of its time, drawn once
// the clock reached it and not long after.
void ExpectPicturesAtTheirTimes(const Recording& rec, const std::vector<PlayerRig::Shot>& shots, int32_t from) {
  std::set<int32_t> seen;
  for (const auto& s : shots) {
    ASSERT_TRUE(s.surface == rec.PictureAt(s.frameTime)) << "picture at " << s.frameTime;
    seen.insert(s.frameTime);
    if (s.frameTime > from) {
      EXPECT_GE(s.clock + 8, s.frameTime);
      EXPECT_LE(s.clock - s.frameTime, 150) << "frame " << s.frameTime << " drawn late";
    }
  }
  for (int32_t t : rec.frameTimes) {
    if (t >= from) {
      EXPECT_TRUE(seen.count(t)) << "frame " << t << " never shown";
    }
  }
}

TEST(PlayLocal, PicturesAndSoundInStepAndTheClockEndsAtTheDuration) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 3072;
  shape.toneFrom = 1536;  // with the key frame at 1536
  shape.toneTo = 1664;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  testsupport::TempDir dir;
  const std::string path = dir.Write("media.zq", rec.bytes);

  Listener ears;
  ASSERT_TRUE(ears.Start());
  PlayerRig rig;
  rig.capture = true;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  // The tone starts 1536 ms into the file: anything loud in the first second
  // of playback is left over in the sink.
  ears.IgnoreBefore(plat::GetTickCount() + 1000);
  e.SetPos2(0);
  // The start comes at once or, on a busy machine, a little later with its event.
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_PLAY; }, 2000));
  EXPECT_EQ(e.state(), zqplayer::kStatePlayed);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_END_OF_STREAM; }, 15000));
  EXPECT_TRUE(rig.PumpUntil([&] { return e.currentTime() == 3072; }, 3000)) << e.currentTime();
  plat::Sleep(200);
  EXPECT_EQ(e.currentTime(), 3072);  // and it stands there
  ears.Stop();

  const auto shots = rig.Shots();
  ExpectPicturesAtTheirTimes(rec, shots, 0);
  uint32_t pictureTick = 0;
  for (const auto& s : shots)
    if (s.frameTime == 1536 && !pictureTick) pictureTick = s.tick;
  ASSERT_NE(pictureTick, 0u);
  ASSERT_NE(ears.loudTick(), 0u) << "the tone never reached the speakers' monitor";
  const int32_t lag = static_cast<int32_t>(ears.loudTick() - pictureTick);
  EXPECT_LT(std::abs(lag), 100) << "sound " << lag << " ms after the picture";
  EXPECT_EQ(rig.Count(zqplayer::PlayStateChangeMessage), 2);  // play, end
  e.StopPlayback();
  EXPECT_EQ(e.playState(), zqplayer::PS_STOP);
}

TEST(PlayLocal, PauseHoldsTheClockAndASecondPlayOnlyReenters) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 4096;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  testsupport::TempDir dir;
  const std::string path = dir.Write("media.zq", rec.bytes);
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.currentTime() > 500; }, 5000));
  EXPECT_EQ(e.Play(), 1);
  EXPECT_EQ(e.PausePlayback(), 1);
  plat::Sleep(150);
  const int32_t held = e.currentTime();
  plat::Sleep(400);
  EXPECT_LE(std::abs(e.currentTime() - held), 20);
  EXPECT_EQ(e.ResumePlayback(), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.currentTime() > held + 300; }, 3000));
  e.StopPlayback();
}

TEST(PlayLocal, DoubleSpeedDoublesTheClock) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 8192;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  testsupport::TempDir dir;
  const std::string path = dir.Write("media.zq", rec.bytes);
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.currentTime() > 600; }, 5000));
  const int32_t before = e.currentTime();
  EXPECT_EQ(e.SetPlaybackSpeed(2.0), 1);
  EXPECT_EQ(e.SetPlaybackSpeed(2.0), 0);  // the current value changes nothing
  EXPECT_EQ(e.playState(), zqplayer::PS_PLAY);
  // The run goes on from the elapsed time cut to a multiple of 512 ms.
  ASSERT_TRUE(rig.PumpUntil([&] { return e.currentTime() != before; }, 3000));
  const int32_t resumed = e.currentTime();
  EXPECT_GE(resumed, 64 + (before - 64) / 512 * 512);
  EXPECT_LT(resumed, before + 400);
  const uint64_t t0 = plat::GetTickCount64();
  const int32_t c0 = e.currentTime();
  plat::Sleep(1000);
  const double rate = (e.currentTime() - c0) / static_cast<double>(plat::GetTickCount64() - t0);
  EXPECT_GT(rate, 1.6);
  EXPECT_LT(rate, 2.4);
  e.StopPlayback();
}

TEST(PlayLocal, NoSoundDeviceGivesItsError) {
  RecordingShape shape;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  testsupport::TempDir dir;
  const std::string path = dir.Write("media.zq", rec.bytes);
  PlayerRig rig;
  // No server at all answers here.
  const char* was = std::getenv("PULSE_SERVER");
  const std::string saved = was ? was : "";
  setenv("PULSE_SERVER", ("unix:" + dir.File("none")).c_str(), 1);
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  EXPECT_EQ(e.SetPos2(0), 1);
  EXPECT_TRUE(rig.PumpUntil([&] { return !rig.errorTexts.empty(); }, 8000));
  if (was) {
    setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
  EXPECT_EQ(e.state(), zqplayer::kStateNoAudio);
  ASSERT_FALSE(rig.errorTexts.empty());
  EXPECT_EQ(rig.errorTexts[0], "Error: No Audio Device.");
}

TEST(PlayHttp, PlaysFromLighttpdWithByteRanges) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 2560;
  shape.keyEveryMs = 256;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  testsupport::TempDir docs;
  docs.Write("course/media.zq", rec.bytes);
  testsupport::WebServer server;
  if (!server.Start(docs.path())) GTEST_SKIP() << "lighttpd did not start: " << server.Log();
  PlayerRig rig;
  rig.capture = true;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(server.Url("/course/media.zq")), zqplayer::kStateOpen);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_END_OF_STREAM; }, 15000));
  ExpectPicturesAtTheirTimes(rec, rig.Shots(), 0);
  EXPECT_TRUE(rig.errorTexts.empty());
  e.StopPlayback();
}

// A stream that grows while it plays: the first seconds at once, the rest
// in real time, then the end of the download.
TEST(PlayLive, PlaysWhileTheStreamGrows) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 4096;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  const LiveStream live = AsLiveStream(rec);
  const std::string &header = live.header, &records = live.records;
  std::atomic<uint32_t> sentAllTick{0};
  testsupport::LoopbackServer server;
  ASSERT_TRUE(server.Start([&](const testsupport::SeenRequest& r, testsupport::ServerConnection& c) {
    if (r.target != "/Brivanta.Live/lesson/media.zq,.zqdcs") {
      c.Send(testsupport::LoopbackServer::Reply(404, ""));
      return;
    }
    if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + header)) return;
    // Records up to 2.5 s at once, then one 64 ms slot every 64 ms.
    size_t at = 0;
    int32_t slot = 2496;
    while (at < records.size()) {
      RecordHead rh;
      std::memcpy(&rh, records.data() + at, sizeof rh);
      if (static_cast<int32_t>(rh.timeMs) > slot) {
        plat::Sleep(64);
        slot += 64;
        continue;
      }
      if (!c.Send(records.substr(at, rh.length))) return;
      at += rh.length;
    }
    sentAllTick = plat::GetTickCount();
  }));
  PlayerRig rig;
  rig.capture = true;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(server.Url("/Brivanta.Live/lesson/media.zq")), zqplayer::kStateOpen);
  EXPECT_EQ(e.liveState(), zqplayer::kLiveWaiting);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_LIVE_ENDED; }, 20000)) << e.playState();
  EXPECT_EQ(rig.Count(zqplayer::LoadingFinishMessage), 1);
  EXPECT_EQ(rig.Count(zqplayer::DataFinishMessage), 1);
  const auto shots = rig.Shots();
  ExpectPicturesAtTheirTimes(rec, shots, 0);
  ASSERT_NE(sentAllTick.load(), 0u);
  int beforeEnd = 0;
  for (const auto& s : shots) beforeEnd += static_cast<int32_t>(s.tick - sentAllTick.load()) < 0;
  EXPECT_GT(beforeEnd, 5) << "nothing was shown while the stream was still growing";
  e.StopPlayback();
}

// Serves the bytes with byte ranges at about bytesPerSecond, in 1 KB sends.
void ServeSlowly(const testsupport::SeenRequest& r, testsupport::ServerConnection& c, const std::string& bytes,
                 size_t bytesPerSecond) {
  const std::string reply = testsupport::ServeBytes(r, bytes);
  const uint64_t start = plat::GetTickCount64();
  for (size_t at = 0; at < reply.size() && !c.stopping(); at += 1024) {
    const uint64_t due = start + at * 1000 / bytesPerSecond;
    while (plat::GetTickCount64() < due && !c.stopping()) plat::Sleep(5);
    if (!c.Send(std::string_view(reply).substr(at, 1024))) return;
  }
}

// Seek and play where the piece needs seconds to come: the host's calls
// answer at once, the start follows as a play-state event, and a stop in
// the middle of the download is prompt too.
TEST(PlayHttp, SeekAndPlayOverASlowLinkAnswerAtOnceAndStartLater) {
  REQUIRE_SOUND();
  RecordingShape shape;
  shape.durationMs = 8192;
  shape.keyEveryMs = 8192;  // one piece: everything up to the target must come first
  shape.keepPictures = false;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec));
  const size_t rate = rec.bytes.size() / 3;  // the piece takes about 3 s
  testsupport::LoopbackServer server;
  ASSERT_TRUE(server.Start([&](const testsupport::SeenRequest& r, testsupport::ServerConnection& c) {
    ServeSlowly(r, c, rec.bytes, rate);
  }));
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(server.Url("/slow/media.zq")), zqplayer::kStateOpen);
  struct Call {
    const char* what;
    std::function<void()> call;
  } calls[] = {
      {"seek and play", [&] { e.SetPos2(6000); }},
      {"seek", [&] { e.SetPos(3000); }},
      {"play", [&] { e.Play(); }},
  };
  for (const auto& c : calls) {
    const uint64_t t0 = plat::GetTickCount64();
    c.call();
    EXPECT_LT(plat::GetTickCount64() - t0, 200u) << c.what;
  }
  EXPECT_NE(e.playState(), zqplayer::PS_PLAY);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_PLAY; }, 15000));
  EXPECT_GE(e.currentTime(), 3000);
  EXPECT_EQ(rig.Count(zqplayer::PlayStateChangeMessage), 1);
  // A seek to the end needs its bytes again: stopping in the middle of them
  // does not wait for them.
  e.SetPos2(8000);
  const uint64_t t1 = plat::GetTickCount64();
  EXPECT_EQ(e.StopPlayback(), 1);
  EXPECT_LT(plat::GetTickCount64() - t1, 300u);
}

// A live server that takes the request and sends nothing: Play answers at
// once and the player reports the dead server instead of waiting on it.
TEST(PlayLive, SilentServerAnswersAtOnceAndEndsWithAnError) {
  testsupport::LoopbackServer server;
  ASSERT_TRUE(server.Start([](const testsupport::SeenRequest&, testsupport::ServerConnection& c) {
    for (int i = 0; i < 800 && !c.stopping(); ++i) plat::Sleep(50);
  }));
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(server.Url("/Brivanta.Live/lesson/media.zq")), zqplayer::kStateOpen);
  const uint64_t t0 = plat::GetTickCount64();
  e.SetPos2(0);
  EXPECT_LT(plat::GetTickCount64() - t0, 200u);
  ASSERT_TRUE(rig.PumpUntil([&] { return !rig.errorTexts.empty(); }, 25000));
  EXPECT_EQ(rig.errorTexts[0], "Error: Network access\nerror or too slow.");
  EXPECT_TRUE(rig.PumpUntil([&] { return e.decodeEnded(); }, 2000));
  EXPECT_NE(e.playState(), zqplayer::PS_PLAY);
  EXPECT_EQ(rig.Count(zqplayer::PlayStateChangeMessage), 0);
}

}  // namespace
