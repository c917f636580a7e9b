// The second player build: series play lists with Vorbis sound, by the
// engine and by the control of the bvplayer build, created by ProgID.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <thread>

#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/com/com.h"
#include "plat/ui/app.h"
#include "player/bv_gain.h"
#include "player/bv_player.h"
#include "player/bv_vorbis_modes.h"
#include "player/ocx_player_impl.h"
#include "in_process_player.h"
#include "player_rig.h"
#include "series_file.h"
#include "temp_dir.h"

namespace {

using namespace zqplayer;

constexpr double kPi = 3.14159265358979323846;

bool SoundServer() {
  std::string monitor;
  return plat::audio::DefaultSinkMonitor(monitor);
}

// A tone of hz in the file's [fromMs, toMs), silence elsewhere.
std::function<double(int64_t)> ToneIn(double hz, int32_t fromMs, int32_t toMs) {
  return [=](int64_t i) {
    const int64_t ms = i / 32;
    return ms >= fromMs && ms < toMs ? 0.5 * std::sin(2 * kPi * hz * static_cast<double>(i) / 32000.0) : 0.0;
  };
}

double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Sign changes between samples well away from zero: 2 per cycle.
int Crossings(const std::vector<int16_t>& s) {
  int n = 0, sign = 0;
  for (int16_t v : s) {
    const int now = v > 2000 ? 1 : v < -2000 ? -1 : 0;
    if (now != 0 && sign != 0 && now != sign) ++n;
    if (now != 0) sign = now;
  }
  return n;
}

// File 0 sounds 500 Hz in [6000, 8000), file 1 1500 Hz in [0, 2000); the
// play list takes file 0 from 5000 for 3000 ms, then file 1 from 0 for 2000.
class BvSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    playertest::SeriesShape a, b;
    a.durationMs = 10048;
    a.signal = ToneIn(500, 6000, 8000);
    b.durationMs = 4032;
    b.signal = ToneIn(1500, 0, 2000);
    std::string fa, fb;
    ASSERT_TRUE(playertest::BuildSeriesFile(a, fa));
    ASSERT_TRUE(playertest::BuildSeriesFile(b, fb));
    series = dir.Write("a.zqa", fa) + "?" + dir.Write("b.zqa", fb);
  }
  testsupport::TempDir dir;
  std::string series;
  const BvSegRecord segs[2] = {{0, 5000, 3000, 0, 0}, {3000, 0, 2000, 1, 0}};
};

TEST(BvHeaders, TheQualityResourceHoldsTheHeaderPacketsOfTheSeriesEncoder) {
  std::vector<std::string> mine;
  ASSERT_TRUE(playertest::SeriesHeaderPackets(mine));
  const uint8_t* res = nullptr;
  size_t size = 0;
  ASSERT_TRUE(FindHeaderResource(BvResourceOfQuality(1), res, size));
  EXPECT_EQ(BvResourceOfQuality(1), 264);
  EXPECT_LE(size, 4096u);
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_LE(at + kBvPacketHead, size);
    int32_t len;
    std::memcpy(&len, res + at + 24, 4);
    at += kBvPacketHead;
    ASSERT_LE(at + static_cast<size_t>(len), size);
    const std::string packet(reinterpret_cast<const char*>(res + at), static_cast<size_t>(len));
    // The comment (vendor and tag) may differ in wording; the others must match.
    if (i != 1) EXPECT_EQ(packet, mine[static_cast<size_t>(i)]) << "packet " << i;
    else EXPECT_NE(packet.find("BRIVANTA=CVorbisEncoder"), std::string::npos);
    at += static_cast<size_t>(len);
  }
  EXPECT_EQ(at, size);
  for (int32_t q : {2, 3, 4, 262}) EXPECT_TRUE(FindHeaderResource(BvResourceOfQuality(q), res, size)) << q;
  EXPECT_FALSE(FindHeaderResource(BvResourceOfQuality(7), res, size));
}

TEST(BvGain, StartBuffersAt1Point2ThenTheSliderTimes1Point5) {
  struct Case {
    int16_t in;
    int64_t start;  // start-gain bytes left
    double level;   // the slider's level: 1 at its top
    int16_t out;
  } cases[] = {
      {1000, 2, 0.0, 1200},       // a start buffer, whatever the slider shows
      {1000, 0, 1.0, 1500},       // the slider at its top
      {1000, 0, 0.0, 0},          // at its bottom
      {-1001, 0, 1.0, -1501},     // cut toward zero
      {30000, 2, 1.0, 32767},     // kept within range
      {-30000, 0, 1.0, -32767},
  };
  for (const Case& c : cases) {
    uint8_t in[2] = {static_cast<uint8_t>(c.in & 0xFF), static_cast<uint8_t>((c.in >> 8) & 0xFF)}, out[2];
    int64_t start = c.start;
    ScaleBvOutput(in, out, 2, start, c.level);
    EXPECT_EQ(static_cast<int16_t>(out[0] | (out[1] << 8)), c.out) << c.in << " " << c.start << " " << c.level;
    EXPECT_EQ(start, 0);
  }
  // The start gain ends once its bytes are used up.
  std::vector<uint8_t> in(6, 0), out(6);
  in[0] = in[2] = in[4] = 100;
  int64_t start = 4;
  ScaleBvOutput(in.data(), out.data(), in.size(), start, 1.0);
  EXPECT_EQ(out[0], 120);
  EXPECT_EQ(out[2], 120);
  EXPECT_EQ(out[4], 150);
}

TEST_F(BvSeries, SeekPlaysFileZeroFrom6000ThenFileOneAndTheTimelineEndsAt5000) {
  playertest::PlayerRig rig(64, 48, EngineBuild::Bv);
  rig.keepPcm = true;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.InitFile(false), 1);
  EXPECT_EQ(e.duration(), 0);  // the built header has none
  e.SetBvPlayList(series, 2, segs, 2);
  ASSERT_EQ(e.RefreshBvPlayList(), 1);
  EXPECT_EQ(e.timelineEnd(), 5000);
  ASSERT_EQ(e.SetPos(1000), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.decodedTime() >= 5000; }, 10000)) << e.decodedTime();
  rig.PumpUntil([&] { return rig.Count(SeekFinishMessage) > 0; }, 1000);
  EXPECT_EQ(rig.Count(SeekFinishMessage), 1);
  EXPECT_EQ(e.currentTime(), 1024);  // the target rounded up to 64

  const auto pcm = rig.Pcm();
  ASSERT_GE(pcm.size(), 60u);
  EXPECT_LE(pcm.size(), 63u);  // 1024 .. 5000, one block per 64 ms
  EXPECT_GE(pcm.front().first, 1024);
  EXPECT_LT(pcm.front().first, 1024 + 128);
  int prev = -1, toneA = 0, toneB = 0;
  for (const auto& [t, s] : pcm) {
    EXPECT_GT(t, prev);
    EXPECT_LT(t, 5000);
    prev = t;
    if (t >= 1300 && t < 2800) {  // file 0 at 6300 .. 7800
      EXPECT_GT(Rms(s), 4000) << t;
      EXPECT_NEAR(Crossings(s), 64, 6) << t;
      ++toneA;
    }
    if (t >= 3300 && t < 4800) {  // file 1 at 300 .. 1800
      EXPECT_GT(Rms(s), 4000) << t;
      EXPECT_NEAR(Crossings(s), 192, 10) << t;
      ++toneB;
    }
  }
  EXPECT_GE(toneA, 22);
  EXPECT_GE(toneB, 22);
  EXPECT_GE(pcm.back().first, 5000 - 64);

  // Seeking back into the first segment trims it anew: file 0 from 5512,
  // which is silent.
  const size_t before = pcm.size();
  ASSERT_EQ(e.SetPos(500), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Pcm().size() > before; }, 5000));
  const auto again = rig.Pcm();
  EXPECT_GE(again[before].first, 512);
  EXPECT_LT(again[before].first, 512 + 128);
  EXPECT_LT(Rms(again[before].second), 500);
}

TEST_F(BvSeries, ASeekOutsideEverySegmentCompletesWithoutSound) {
  playertest::PlayerRig rig(64, 48, EngineBuild::Bv);
  rig.keepPcm = true;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.InitFile(false), 1);
  e.SetBvPlayList(series, 2, segs, 2);
  e.RefreshBvPlayList();
  ASSERT_EQ(e.doSetPos(6000, true, true), 1);
  EXPECT_EQ(e.OnErrorMessage(kErrNoAudioDevice), "Error: No Audio Device.");
  EXPECT_EQ(e.OnErrorMessage(kErrNoMemory), kBvUnknownErrorText);
  EXPECT_EQ(e.OnErrorMessage(99), kBvUnknownErrorText);
  EXPECT_TRUE(rig.PumpUntil([&] { return rig.Count(SeekFinishMessage) == 1; }, 3000));
  EXPECT_TRUE(rig.Pcm().empty());
  // A missing series file plays nothing of its segments; the rest plays.
  e.SetBvPlayList(dir.File("gone.zqa") + "?" + series.substr(series.find('?') + 1), 2, segs, 2);
  e.RefreshBvPlayList();
  ASSERT_EQ(e.SetPos(0), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.decodedTime() >= 5000; }, 10000));
  const auto pcm = rig.Pcm();
  ASSERT_FALSE(pcm.empty());
  EXPECT_GE(pcm.front().first, 3000);
}

// Series files are outside input: damaged lengths, tags and packets end a
// segment or play as silence, and the decode always ends.
TEST_F(BvSeries, DamagedSeriesFilesNeverCrashOrHangTheDecode) {
  playertest::SeriesShape shape;
  shape.durationMs = 1024;
  shape.signal = ToneIn(700, 0, 1024);
  shape.cameraWidth = 160;
  shape.cameraHeight = 120;
  std::string good;
  ASSERT_TRUE(playertest::BuildSeriesFile(shape, good));
  playertest::PlayerRig rig(64, 48, EngineBuild::Bv);
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.InitFile(false), 1);
  e.SetCameraSize(160, 120);
  e.SetCameraOutput(true, false);
  const BvSegRecord seg[1] = {{0, 0, 1024, 0, 0}};
  uint32_t rnd = 12345;
  auto next = [&rnd] { return rnd = rnd * 1103515245u + 12345u, rnd >> 8; };
  for (int i = 0; i < 60; ++i) {
    std::string bad = good;
    const int flips = 1 + static_cast<int>(next() % 8);
    for (int f = 0; f < flips; ++f) {
      // Mostly the header and record heads near the start, sometimes anywhere.
      const size_t at = next() % 4 == 0 ? next() % bad.size() : next() % std::min<size_t>(bad.size(), 400);
      bad[at] = static_cast<char>(next() & 0xFF);
    }
    e.SetBvPlayList(dir.Write("bad.zqa", bad), 1, seg, 1);
    e.RefreshBvPlayList();
    ASSERT_EQ(e.SetPos(0), 1);
    ASSERT_TRUE(rig.PumpUntil([&] { return e.decodeEnded(); }, 10000)) << "case " << i;
  }
}

TEST_F(BvSeries, ASpeedOf2RestartsAtTheCurrentPositionAndPlaysTwiceAsFast) {
  if (!SoundServer()) GTEST_SKIP() << "no PulseAudio server";
  playertest::PlayerRig rig(64, 48, EngineBuild::Bv);
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.InitFile(false), 1);
  e.SetBvPlayList(series, 2, segs, 2);
  e.RefreshBvPlayList();
  ASSERT_EQ(e.SetPos(0), 1);
  ASSERT_EQ(e.Play(), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.currentTime() >= 1000; }, 5000));
  const uint64_t t0 = plat::GetTickCount64();
  ASSERT_EQ(e.SetPlaybackSpeed(2.0), 1);
  EXPECT_EQ(e.speed(), 20);
  // The run starts again where it was, rounded up to 64 ms.
  EXPECT_GE(e.baseTime(), 1000);
  EXPECT_LT(e.baseTime(), 1400);
  const int32_t from = e.baseTime();
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == PS_END_OF_STREAM; }, 10000));
  const uint64_t took = plat::GetTickCount64() - t0;
  // The rest of the timeline in about half its length (the device's start
  // and the silent tail are added).
  EXPECT_LT(took, static_cast<uint64_t>(5000 - from) * 3 / 4) << took;
  // The state changes once the last sound is handed over; the clock then
  // plays out to the timeline's end and stays there.
  EXPECT_TRUE(rig.PumpUntil([&] { return e.currentTime() == 5000; }, 3000)) << e.currentTime();
}

// The control of the bvplayer build, by ProgID.
TEST_F(BvSeries, TheControlPlaysTheListToItsEndWithDuration100) {
  if (!SoundServer()) GTEST_SKIP() << "no PulseAudio server";
  ASSERT_EQ(playertest::RegisterInProcess(), 1);
  ui::EnsureApplication();
  QWidget form;
  form.resize(400, 300);
  auto player = plat::com::CreateObjectAs<IocxPlayer>(kPlayerProgId);
  ASSERT_TRUE(player);
  auto* list = dynamic_cast<IbvPlayList*>(player.get());
  ASSERT_NE(list, nullptr);
  struct Sink : _IocxPlayerEvents {
    std::vector<std::string> events;
    void OnSeekFinish() override { events.push_back("seek"); }
    void OnPlayStateChange(int32_t s) override { events.push_back("state " + std::to_string(s)); }
  } sink;
  player->Advise(&sink);
  ASSERT_TRUE(player->CreateControl(&form, 320, 240));
  form.show();
  EXPECT_EQ(player->GetDuration(), 100);
  EXPECT_EQ(player->SetAutoVideoWindow(1), E_NOTIMPL);
  // Volume is a level read back as put; 0 silences the control's sound and
  // a negative level counts as 0.
  EXPECT_EQ(player->get_Volume(), 1);
  struct { uint16_t put, get; bool muted; } levels[] = {{7, 7, false}, {0, 0, true}, {0xFFFF, 0, true}, {3, 3, false}};
  for (const auto& l : levels) {
    player->put_Volume(l.put);
    EXPECT_EQ(player->get_Volume(), l.get) << l.put;
    EXPECT_EQ(dynamic_cast<CocxPlayer*>(player.get())->engine().muted(), l.muted) << l.put;
  }
  player->SetFile("kept, not opened");
  EXPECT_EQ(player->GetDuration(), 100);
  EXPECT_EQ(player->GotoNextFrame(), -1);
  EXPECT_EQ(player->GotoPrevFrame(), -1);
  list->SetBvPlayList(series, 2, segs, 2);
  list->RefreshBvPlayList();
  player->SetPos(1000);
  player->Play();
  const uint64_t until = plat::GetTickCount64() + 15000;
  auto has = [&](const std::string& e) { return std::find(sink.events.begin(), sink.events.end(), e) != sink.events.end(); };
  while (!has("state 3") && plat::GetTickCount64() < until) {
    QApplication::processEvents();
    plat::PumpMessages();
    plat::Sleep(5);
  }
  ASSERT_TRUE(has("state 3"));
  EXPECT_EQ(sink.events.front(), "seek");
  EXPECT_TRUE(has("state 1"));
  const uint64_t end = plat::GetTickCount64() + 3000;
  while (player->GetPos() != 5000 && plat::GetTickCount64() < end) {
    QApplication::processEvents();
    plat::PumpMessages();
    plat::Sleep(5);
  }
  EXPECT_EQ(player->GetPos(), 5000);  // the timeline's end, where the clock stops
  EXPECT_EQ(player->GetDuration(), 100);
  player->Unadvise(&sink);
  player.reset();
}

// File 0 has no camera track, file 1 one of 160 x 120; a seek into file
// 1's segment shows the camera window with its picture, a seek into file
// 0's hides it again.
TEST(BvCamera, TheCameraWindowFollowsTheSegmentsFiles) {
  testsupport::TempDir dir;
  playertest::SeriesShape plain, cam;
  cam.cameraWidth = 160;
  cam.cameraHeight = 120;
  std::string a, b;
  ASSERT_TRUE(playertest::BuildSeriesFile(plain, a));
  ASSERT_TRUE(playertest::BuildSeriesFile(cam, b));
  const std::string series = dir.Write("plain.zqa", a) + "?" + dir.Write("cam.zqa", b);
  const BvSegRecord segs[2] = {{0, 0, 2000, 0, 0}, {2000, 0, 2000, 1, 0}};

  ASSERT_EQ(playertest::RegisterInProcess(), 1);
  ui::EnsureApplication();
  QWidget form;
  form.resize(400, 300);
  auto player = plat::com::CreateObjectAs<IocxPlayer>(kPlayerProgId);
  ASSERT_TRUE(player);
  auto* control = dynamic_cast<CocxPlayer*>(player.get());
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(player->CreateControl(&form, 320, 240));
  form.show();
  player->SetFile("unused");
  player->SetVideoWindowOffset(10, 20, 160, 120);
  CVideo* video = control->cameraWindow();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->geometry(), QRect(10, 20, 160, 120));
  auto* list = dynamic_cast<IbvPlayList*>(player.get());
  list->SetBvPlayList(series, 2, segs, 2);
  list->RefreshBvPlayList();
  auto pump = [](const std::function<bool()>& done) {
    const uint64_t until = plat::GetTickCount64() + 5000;
    while (!done() && plat::GetTickCount64() < until) {
      QApplication::processEvents();
      plat::PumpMessages();
      plat::Sleep(5);
    }
    return done();
  };
  player->SetPos(2500);
  ASSERT_TRUE(pump([&] { return video->isVisible(); }));
  video->repaint();
  const QImage shot = video->grab().toImage();
  for (QPoint p : {QPoint(3, 3), QPoint(80, 60), QPoint(156, 116)}) {
    const QRgb c = shot.pixel(p);
    EXPECT_LE(std::abs(qRed(c) - cam.cameraColour[2]) + std::abs(qGreen(c) - cam.cameraColour[1]) +
                  std::abs(qBlue(c) - cam.cameraColour[0]),
              24)
        << p.x() << "," << p.y();
  }
  player->SetPos(500);
  EXPECT_TRUE(pump([&] { return !video->isVisible(); }));
  EXPECT_TRUE(control->cameraHidden());
  // A host's seek completion shows the window when it says there is a picture.
  list->ShowSeekedFrame(1, 1, 0);
  EXPECT_TRUE(pump([&] { return video->isVisible(); }));
  EXPECT_EQ(control->engine().lastFrameTime(), -1);  // no seek was pending
  player.reset();
}

}  // namespace
