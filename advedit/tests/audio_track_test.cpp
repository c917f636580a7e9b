// The save's sound track: silence, copied and re-scaled segments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adv_fixture.h"
#include "advedit/adv_types.h"
#include "advedit/audio_track_encoder.h"
#include "temp_dir.h"

namespace {

using namespace advedit;
using namespace advtest;

TEST(ScaleVolumeTest, ClipsAtTheThresholdAndTruncatesTowardZero) {
  struct Case {
    int32_t vol;
    int16_t in, out;
  };
  const std::vector<Case> cases = {
      {200, 16383, 32767}, {200, -16383, -32767}, {200, 1000, 2000}, {200, 16382, 32764},
      {50, -3, -1},        {50, 3, 1},            {50, 32767, 16383}, {150, -21845, -32767},
  };
  for (const Case& c : cases) {
    int16_t out = 0;
    ScaleVolume(&c.in, &out, 2, c.vol);
    EXPECT_EQ(out, c.out) << c.vol << " " << c.in;
  }
}

double Rms(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return std::sqrt(s / double(a.size()));
}

std::vector<std::string> Packets(const std::vector<Rec>& recs) {
  std::vector<std::string> p;
  for (const Rec& r : recs)
    if (r.tag == AUDIO) p.push_back(r.payload);
  return p;
}

TEST(AudioTrackEncoderTest, SegmentsGiveOneRecordEvery64Ms) {
  testsupport::TempDir dir;
  SetAudioBitrateSetting(48);
  const std::string media = dir.Write("m.zq", RealRecording({.keyFrames = 3, .msPerKeyFrame = 640}).Build());
  const std::string track = dir.Write("t.zqa", AudioTrack(1280));
  const std::string out = dir.File("out.zqa");
  // 0..640 silence, then the media's audio from 1280 unchanged, then the
  // track's from 0 at half volume.
  const std::vector<AudioSegRecord> segs = {{0, 640, -1, 0, 0, 100},
                                            {640, 1280, 0, 1280, 1920, 100},
                                            {1280, 1920, 1, 0, 640, 50}};
  CAdvEditorAudioEnc enc;
  ASSERT_TRUE(enc.Encode(out, {media, track}, segs));
  const std::vector<Rec> recs = Records(zqtest::ReadFileBytes(out), 0);
  ASSERT_EQ(recs.size(), 30u);
  for (size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].tag, AUDIO);
    EXPECT_EQ(recs[i].time, 64 * i);
  }
  const std::vector<Rec> src = Records(zqtest::ReadFileBytes(media));
  std::vector<std::string> srcPackets;
  for (const Rec& r : src)
    if (r.tag == AUDIO && r.time >= 1280 && r.time < 1920) srcPackets.push_back(r.payload);
  ASSERT_EQ(srcPackets.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(recs[10 + i].payload, srcPackets[i]) << i;

  const std::vector<int16_t> pcm = DecodeAll(Packets(recs));
  const std::vector<int16_t> silence(pcm.begin(), pcm.begin() + 10 * 2048);
  EXPECT_LT(Rms(silence, std::vector<int16_t>(silence.size(), 0)), 50.0);
  // The half-volume part against the scaled ramp (the codec's error aside).
  std::vector<int16_t> half(pcm.begin() + 20 * 2048 + 2048, pcm.end());
  std::vector<int16_t> want;
  for (size_t i = 0; i < half.size(); ++i) want.push_back(static_cast<int16_t>(RampSample(2048 + i) * 50 / 100));
  EXPECT_LT(RelativeErrorAtBestLag(half, want), 0.1);
  EXPECT_GT(Rms(half, std::vector<int16_t>(half.size(), 0)), 3000.0);
}

TEST(AudioTrackEncoderTest, SourceEndingEarlyFails) {
  testsupport::TempDir dir;
  SetAudioBitrateSetting(48);
  const std::string track = dir.Write("t.zqa", AudioTrack(320));
  CAdvEditorAudioEnc enc;
  EXPECT_FALSE(enc.Encode(dir.File("o.zqa"), {track, track}, {{0, 640, 1, 0, 640, 100}}));
  EXPECT_FALSE(enc.Encode(dir.File("o.zqa"), {track, track}, {{0, 640, 1, 0, 640, 70}}));
  EXPECT_FALSE(enc.Encode(dir.File("o.zqa"), {track, dir.File("missing")}, {{0, 64, 0, 0, 64, 100}}));
}

}  // namespace
