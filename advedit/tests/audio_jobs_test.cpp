// Re-encoding at a new bit rate and waveform sampling through the exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "adv_fixture.h"
#include "advedit/adv_exports.h"
#include "advedit/wave_sampling.h"
#include "temp_dir.h"

namespace {

using namespace advtest;

int32_t RunReEncode(const std::string& src, const std::string& dst, int32_t kbps) {
  if (zqAudioReEncode(src.c_str(), dst.c_str(), kbps) != 1) return -100;
  int32_t v = 0;
  EXPECT_TRUE(WaitUntil([&] {
    v = zqGetAudioReEncodeState();
    return v < 0;
  }));
  return v;
}

TEST(AudioReEncodeTest, NewRateWithIndexFollowingTheFrames) {
  testsupport::TempDir dir;
  const std::string srcBytes =
      RealRecording({.keyFrames = 250, .msPerKeyFrame = 64, .camera = true, .withCmd = true}).Build();
  const std::string src = dir.Write("src.zq", srcBytes);
  chmod(src.c_str(), 0444);  // only read
  const std::string dst = dir.File("dst.zq");
  ASSERT_EQ(RunReEncode(src, dst, 64), -1);
  const std::string out = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  const ZQ_Header h = HeaderOf(out), sh = HeaderOf(srcBytes);
  EXPECT_EQ(h.codec.audioKbps, 64);
  EXPECT_EQ(h.durationMs, sh.durationMs);
  EXPECT_EQ(h.lockWord, sh.lockWord);
  EXPECT_EQ(h.indexCount, 250);
  const std::vector<Rec> in = Records(srcBytes), got = Records(out);
  ASSERT_EQ(in.size(), got.size());
  std::vector<std::string> packets;
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(got[i].tag, in[i].tag);
    EXPECT_EQ(got[i].time, in[i].time);
    if (got[i].tag == AUDIO) {
      packets.push_back(got[i].payload);
    } else {
      EXPECT_EQ(got[i].payload, in[i].payload);
    }
  }
  // Every record decodes to one whole block at the new rate.
  EXPECT_EQ(DecodeAll(packets, 64).size(), packets.size() * 2048);
  const std::vector<zqIndex> idx = IndexOf(out);
  for (const zqIndex& e : idx) {
    ScreenBlock sb;
    ASSERT_EQ(static_cast<uint8_t>(out[e.offset]), FRAME);
    std::memcpy(&sb, out.data() + e.offset + 9, sizeof sb);
    EXPECT_TRUE(zq::BlockMatchesIndexEntry(sb, e.timeMs, e));
  }
  EXPECT_EQ(advedit::AudioBitrate(), 64);
}

TEST(AudioReEncodeTest, UnreadableSourceFails) {
  testsupport::TempDir dir;
  EXPECT_EQ(RunReEncode(dir.File("none.zq"), dir.File("d.zq"), 32), -2);
  // A damaged record in the middle.
  std::string bytes = RealRecording({.keyFrames = 2}).Build();
  bytes[4096 + 1] = 1;  // first record's length below its minimum
  EXPECT_EQ(RunReEncode(dir.Write("bad.zq", bytes), dir.File("d.zq"), 32), -2);
}

int32_t RunWave(const std::string& path, std::vector<int16_t>& out, int32_t start, int32_t end,
                int32_t count, int32_t useIndex) {
  out.assign(static_cast<size_t>(count) + 8, 0x7777);
  if (zqWaveSampling(path.c_str(), out.data(), start, end, count, useIndex) != 1) return -100;
  int32_t v = 0;
  EXPECT_TRUE(WaitUntil([&] {
    v = zqGetWaveSamplingProgress();
    return v < 0 || v >= 100;
  }));
  return v;
}

TEST(WaveSamplingTest, StepsFollowTheRange) {
  struct Case {
    int32_t start, end, count, wantCount;
    int64_t step;
  };
  for (const Case& c : std::vector<Case>{{0, 6400, 100, 100, 4096},
                                         {0, 64, 100, 100, 40},
                                         {0, 2, 100, 64, 2},
                                         {100, 100, 5, 0, 0}}) {
    const advedit::WaveSteps s = advedit::ComputeWaveSteps(c.start, c.end, c.count);
    EXPECT_EQ(s.count, c.wantCount) << c.end;
    EXPECT_EQ(s.stepBytes, c.step) << c.end;
  }
}

TEST(WaveSamplingTest, PicksAreTheDecodedSamples) {
  testsupport::TempDir dir;
  zqSetAudioBitrate(48);
  const std::string track = AudioTrack(6400);
  const std::string path = dir.Write("t.zqa", track);
  std::vector<std::string> packets;
  for (const Rec& r : Records(track, 18)) packets.push_back(r.payload);
  const std::vector<int16_t> pcm = DecodeAll(packets);

  std::vector<int16_t> s;
  ASSERT_EQ(RunWave(path, s, 0, 6400, 100, 0), 100);
  for (int k = 0; k < 100; ++k) {
    ASSERT_EQ(s[k], pcm[size_t(k) * 2048]) << k;
  }
  EXPECT_EQ(s[100], 0x7777);  // nothing past the count
  std::vector<int16_t> ramp;
  for (int64_t i = 0; i < 100 * 2048; ++i) ramp.push_back(RampSample(i));
  EXPECT_LT(RelativeErrorAtBestLag(pcm, ramp), 0.1);  // the picks' source is the ramp
  ASSERT_EQ(RunWave(path, s, 0, 2, 100, 0), 100);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(s[k], pcm[k]);
  EXPECT_EQ(s[64], 0x7777);

  // A start inside the second record of a media file, found through its index.
  const std::string mediaBytes = RealRecording({.keyFrames = 4, .msPerKeyFrame = 256}).Build();
  const std::string media = dir.Write("m.zq", mediaBytes);
  packets.clear();
  // Records that end before the start are not decoded: decoding begins at 64.
  for (const Rec& r : Records(mediaBytes))
    if (r.tag == AUDIO && r.time >= 64) packets.push_back(r.payload);
  const std::vector<int16_t> mpcm = DecodeAll(packets);
  ASSERT_EQ(RunWave(media, s, 100, 900, 50, 1), 100);
  const int64_t step = 2 * ((900 - 100) * 32 / 50);
  for (int k = 0; k < 50; ++k) ASSERT_EQ(s[k], mpcm[size_t((100 * 64 - 64 * 64 + k * step) / 2)]) << k;
}

TEST(WaveSamplingTest, TrackShorterThanTheRangeFails) {
  testsupport::TempDir dir;
  zqSetAudioBitrate(48);
  const std::string path = dir.Write("t.zqa", AudioTrack(640));
  std::vector<int16_t> s;
  EXPECT_EQ(RunWave(path, s, 0, 6400, 100, 0), -1);
  EXPECT_EQ(RunWave(dir.File("none.zqa"), s, 0, 640, 10, 0), -1);
}

}  // namespace
