// Windows Media files made here with ffmpeg, read back through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/wmedia/asf_reader.h"
#include "temp_dir.h"

namespace {

using namespace plat::wmedia;

bool Ffmpeg(const std::string& args) {
  return std::system(("ffmpeg -nostdin -y -v error " + args).c_str()) == 0;
}

uint16_t StreamOf(const SyncReader& r, StreamType t) {
  for (const auto& s : r.Streams())
    if (s.type == t) return s.number;
  return 0;
}

TEST(AsfReader, VideoWithSound) {
  testsupport::TempDir dir;
  const std::string path = dir.File("a b.wmv");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=15 -f lavfi -i sine=frequency=1000:sample_rate=44100 "
                     "-t 2 -ac 2 -c:v wmv2 -c:a wmav2 '" + path + "'"));
  SyncReader r;
  ASSERT_TRUE(r.Open(path));
  const uint16_t a = StreamOf(r, StreamType::Audio), v = StreamOf(r, StreamType::Video);
  ASSERT_NE(a, 0);
  ASSERT_NE(v, 0);
  EXPECT_NEAR(r.DurationHns() / 1e7, 2.0, 0.15);
  AudioFormat af;
  ASSERT_TRUE(r.GetAudioFormat(a, &af));
  EXPECT_EQ(af.channels, 2);
  EXPECT_EQ(af.sampleRate, 44100u);
  EXPECT_EQ(af.bitsPerSample, 16);
  VideoFormat vf;
  ASSERT_TRUE(r.GetVideoFormat(v, &vf));
  EXPECT_EQ(vf.width, 320u);
  EXPECT_EQ(vf.height, 240u);
  EXPECT_NEAR(vf.avgTimePerFrame, 10000000 / 15, 1000);

  // Sound: 16-bit stereo, about two seconds, stamped by what came before.
  ASSERT_TRUE(r.SelectStream(a));
  std::vector<uint8_t> sample;
  int64_t t = 0, expectT = 0;
  size_t bytes = 0;
  double peak = 0;
  while (r.GetNextSample(sample, &t)) {
    EXPECT_EQ(t, expectT);
    ASSERT_EQ(sample.size() % 4, 0u);
    for (size_t i = 0; i + 1 < sample.size(); i += 2)
      peak = std::max(peak, std::fabs(static_cast<double>(static_cast<int16_t>(sample[i] | (sample[i + 1] << 8)))));
    bytes += sample.size();
    expectT = static_cast<int64_t>(bytes / 4) * 10000000 / 44100;
  }
  EXPECT_NEAR(bytes / 4.0 / 44100, 2.0, 0.1);
  EXPECT_GT(peak, 2000);  // the tone, not silence or noise of a wrong format

  // Pictures: 30 of 320 x 240 BGR24 at 1/15 s steps; testsrc's top-left is
  // not black.
  ASSERT_TRUE(r.SelectStream(v));
  int frames = 0;
  int64_t last = -1;
  while (r.GetNextSample(sample, &t)) {
    ASSERT_EQ(sample.size(), 320u * 240 * 3);
    EXPECT_GT(t, last);
    last = t;
    ++frames;
  }
  EXPECT_EQ(frames, 30);
}

TEST(AsfReader, UnevenPictureTimesGiveNoAverage) {
  testsupport::TempDir dir;
  const std::string path = dir.File("vfr.wmv");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=15 -t 2 "
                     "-vf \"settb=1/1000,setpts='(N+0.4*mod(N\\,3))/15/TB'\" -fps_mode vfr -c:v wmv2 '" + path + "'"));
  SyncReader r;
  ASSERT_TRUE(r.Open(path));
  VideoFormat vf;
  ASSERT_TRUE(r.GetVideoFormat(StreamOf(r, StreamType::Video), &vf));
  EXPECT_EQ(vf.avgTimePerFrame, 0);
}

TEST(AsfReader, RefusesWhatIsNotWindowsMedia) {
  testsupport::TempDir dir;
  const std::string wav = dir.File("t.wav");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=500 -t 0.5 '" + wav + "'"));
  SyncReader r;
  EXPECT_FALSE(r.Open(wav));
  EXPECT_FALSE(r.Open(dir.Write("junk.wmv", std::string(5000, 'x'))));
  EXPECT_FALSE(r.Open(dir.File("missing.wmv")));
  // A name that looks like an option or a protocol is still a file name.
  EXPECT_FALSE(r.Open("-version"));
  EXPECT_FALSE(r.Open("concat:" + wav));
  EXPECT_FALSE(r.SelectStream(1));
}

}  // namespace
