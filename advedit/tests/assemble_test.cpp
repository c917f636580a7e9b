// A media file assembled from three pictures and a sound track: it keeps the
// format's rules, its screen decodes to the pictures where they were placed,
// and its sound is the track's re-timed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "advedit/assemble.h"
#include "advedit/block_codec.h"
#include "advedit/picture_file.h"
#include "advedit/wave_import.h"
#include "core/format/media_format.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "player_rig.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

constexpr int SW = 320, SH = 240;

bool Ffmpeg(const std::string& args) { return std::system(("ffmpeg -nostdin -y -v error " + args).c_str()) == 0; }

// A three-second sound track made through the WAV import.
std::string SoundTrack(const testsupport::TempDir& dir) {
  std::vector<int16_t> pcm(32000 * 3);
  for (size_t n = 0; n < pcm.size(); ++n)
    pcm[n] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * n / 32000.0));
  const std::string raw = dir.Write("s.wa2", std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
  const std::string track = dir.File("s.zqa");
  EXPECT_GT(EncodeWaveToTrack(raw, track, 1, 32, nullptr), 2900);
  return track;
}

int32_t Poll() {
  for (int i = 0; i < 6000; ++i) {
    const int32_t v = bvGetExportPercent();
    if (v == 100 || v < 0) return v;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

struct Decoded {
  std::vector<uint8_t> canvas = std::vector<uint8_t>(size_t(SW) * SH * 3, 0);  // bottom-up BGR
  std::vector<uint32_t> audioTimes, keyTimes;
};

void Decode(const std::string& b, Decoded& d) {
  ZQ_Header h;
  std::memcpy(&h, b.data(), sizeof h);
  BlockCodec codec;
  ASSERT_TRUE(codec.OpenBlockCodec(h));
  ASSERT_TRUE(codec.SetBlockCodecFrame(24, SW, SH));
  std::vector<uint8_t> px(d.canvas.size());
  size_t pos = zq::kHeaderSize;
  while (static_cast<uint8_t>(b[pos]) != EOF_DELIMITER) {
    RecordHead rh;
    std::memcpy(&rh, b.data() + pos, sizeof rh);
    if (rh.tag == FRAME) {
      ScreenBlock sb;
      std::memcpy(&sb, b.data() + pos + 9, sizeof sb);
      ScreenBlock out = sb;
      size_t len = 0;
      ASSERT_TRUE(codec.DecodeBlock(out, px.data(), px.size(), len,
                                    reinterpret_cast<const uint8_t*>(b.data()) + pos + zq::kFrameMinLength,
                                    rh.length - zq::kFrameMinLength, sb.compressionKind));
      PasteBlock(SW, SH, out, px.data(), d.canvas.data());
      if (sb.flags & zq::kBlockKeyFrame) d.keyTimes.push_back(+rh.timeMs);
    } else if (rh.tag == AUDIO) {
      d.audioTimes.push_back(+rh.timeMs);
    }
    pos += rh.length;
  }
}

// The canvas pixel at top-down (x, y) against RGB pixel (px, py) of a picture.
void ExpectPixel(const Decoded& d, int x, int y, const std::vector<uint8_t>& rgb, int pw, int px, int py) {
  const uint8_t* c = d.canvas.data() + (size_t(SH - 1 - y) * SW + x) * 3;
  const uint8_t* p = rgb.data() + (size_t(py) * pw + px) * 3;
  EXPECT_EQ(c[0], p[2]) << x << "," << y;
  EXPECT_EQ(c[1], p[1]) << x << "," << y;
  EXPECT_EQ(c[2], p[0]) << x << "," << y;
}

TEST(Assemble, ThreePicturesAndASoundTrack) {
  testsupport::TempDir dir;
  const std::string p0 = dir.File("p0.png"), p1 = dir.File("p1.png"), p2 = dir.File("p2.png");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240 -frames:v 1 '" + p0 + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i mandelbrot=size=160x120 -frames:v 1 '" + p1 + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240 -frames:v 1 '" + p2 + "'"));
  const std::string track = SoundTrack(dir);
  const std::string pics = p0 + "?" + p1 + "?" + p2;
  const PictureItem items[] = {
      {0, 0, 0, SW, SH, 0, 1},
      {640, 100, 50, 160, 120, 1, 0},
      {1280, -100, 0, 320, 240, 2, 1},  // partly off the screen
      {1920, 400, 10, 160, 120, 1, 0},  // wholly off the screen: nothing painted
  };
  const AssembleSegment segs[] = {{0, 0, 1600, 0, 0}, {1600, 1600, 960, 0, 0}};
  const std::string out = dir.File("out.zqm");
  ASSERT_EQ(bvExportZQ(out.c_str(), pics.c_str(), 3, track.c_str(), 1, items, 4, segs, 2), 1);
  ASSERT_EQ(Poll(), 100);

  std::string b;
  ASSERT_TRUE(plat::ReadWholeFile(out, b));
  EXPECT_EQ(zqtest::FirstBrokenRule(b), "");
  ZQ_Header h;
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.width, SW);
  EXPECT_EQ(h.height, SH);
  EXPECT_EQ(+h.durationMs, 2560u);
  EXPECT_TRUE(zq::IsUnlocked(h));
  // Key frames: each segment start and the keyed, partly visible item.
  ASSERT_EQ(h.indexCount, 3);
  EXPECT_EQ(+h.index[0].timeMs, 0u);
  EXPECT_EQ(+h.index[1].timeMs, 1280u);
  EXPECT_EQ(+h.index[2].timeMs, 1600u);

  Decoded d;
  ASSERT_NO_FATAL_FAILURE(Decode(b, d));
  // Sound: every 64 ms from 0 to 2496, once.
  ASSERT_EQ(d.audioTimes.size(), 40u);
  for (size_t i = 0; i < d.audioTimes.size(); ++i) EXPECT_EQ(d.audioTimes[i], 64 * i);

  std::vector<uint8_t> r0, r1, r2;
  ASSERT_TRUE(ReadPictureRgb(p0, 0, 0, 320, 240, r0));
  ASSERT_TRUE(ReadPictureRgb(p1, 0, 0, 160, 120, r1));
  ASSERT_TRUE(ReadPictureRgb(p2, 0, 0, 320, 240, r2));
  for (int y : {0, 77, 239})
    for (int x : {0, 111, 219}) ExpectPixel(d, x, y, r2, 320, x + 100, y);  // p2's visible part from column 0
  for (int y : {50, 100, 169})
    for (int x : {220, 259}) ExpectPixel(d, x, y, r1, 160, x - 100, y - 50);  // p1 beside p2
  for (int y : {0, 200, 239}) ExpectPixel(d, 300, y, r0, 320, 300, y);      // p0 elsewhere

  // The player engine plays it to its end, with sound, and shows the last
  // picture as decoded here.
  playertest::PlayerRig rig(SW, SH);
  rig.capture = true;
  rig.keepPcm = true;
  zqplayer::PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(out), zqplayer::kStateOpen);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_END_OF_STREAM; }, 15000));
  const auto shots = rig.Shots();
  ASSERT_FALSE(shots.empty());
  EXPECT_TRUE(shots.back().surface == d.canvas);
  EXPECT_FALSE(rig.Pcm().empty());
  e.StopPlayback();
}

TEST(Assemble, UnreadablePictureFailsTheJob) {
  testsupport::TempDir dir;
  const std::string track = SoundTrack(dir);
  const std::string bad = dir.Write("bad.png", "not a picture");
  const PictureItem items[] = {{0, 0, 0, SW, SH, 0, 1}};
  const AssembleSegment segs[] = {{0, 0, 640, 0, 0}};
  const std::string out = dir.File("out.zqm");
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, track.c_str(), 1, items, 1, segs, 1), 1);
  EXPECT_EQ(Poll(), -1);
  std::string left;
  EXPECT_FALSE(plat::ReadWholeFile(out, left));
  // A source index past the list, and a missing track.
  const AssembleSegment badSeg[] = {{0, 0, 640, 3, 0}};
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, track.c_str(), 1, items, 1, badSeg, 1), 1);
  EXPECT_EQ(Poll(), -1);
  const std::string none = dir.File("none.zqa");
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, none.c_str(), 1, items, 1, segs, 1), 1);
  EXPECT_EQ(Poll(), -1);
  EXPECT_EQ(bvExportZQ(nullptr, bad.c_str(), 1, track.c_str(), 1, items, 1, segs, 1), 0);
}

TEST(Assemble, CameraSizeCodes) {
  struct Row {
    int w, h;
    uint8_t code;
  };
  for (const Row& r : {Row{0, 0, 0}, Row{160, 120, 1}, Row{240, 180, 2}, Row{320, 240, 4}})
    EXPECT_EQ(CameraCodeOfSize(r.w, r.h), r.code) << r.w << "x" << r.h;
}

}  // namespace
