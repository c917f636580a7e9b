// The MP3 export checked by ffprobe and by ffmpeg's decoding of the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "convert/optimize_exports.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

// The largest normalised correlation of b against a over shifts up to
// maxLag samples.
double BestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag) {
  double best = -1;
  for (int lag = -maxLag; lag <= maxLag; lag += 1) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i += 2) {
      const long j = static_cast<long>(i) + lag;
      if (j < 0 || j >= static_cast<long>(b.size())) continue;
      const double x = a[i], y = b[j];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

TEST(Mp3ExportTest, SoundOfTheRecordingAt22050Hz) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq"), mp3 = dir.File("sound.mp3");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 3000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2Mp3(media.c_str(), mp3.c_str()), 1);
  const std::vector<int32_t> seen = PollUntilEnd(Zq2Mp3FrameTime);
  ASSERT_EQ(seen.back(), -1);
  // Packet end times, rising, never past the last packet's.
  const int32_t packets = (shape.durationMs + 63) / 64;
  EXPECT_LE(*std::max_element(seen.begin(), seen.end()), packets * 64);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  ASSERT_TRUE(fs::exists(mp3));
  EXPECT_FALSE(fs::exists(mp3 + ".part"));

  EXPECT_EQ(Probe(mp3, "stream=codec_name,sample_rate", "a:0"), "mp3\n22050\n");
  // ffprobe's duration counts whole frames, the encoder's delay and padding
  // included; what a player plays is the decoded sound, which the Info frame
  // trims to the recording's length.
  const double frameSeconds = 1152.0 / 22050;
  EXPECT_NEAR(std::atof(Probe(mp3, "format=duration").c_str()), packets * 0.064, 2 * frameSeconds);
  const std::vector<int16_t> got = DecodeSound(mp3, 32000);
  EXPECT_NEAR(got.size() / 32000.0, packets * 0.064, frameSeconds);

  std::vector<int16_t> want(static_cast<size_t>(packets) * 2048);
  for (size_t i = 0; i < want.size(); ++i) want[i] = SignalSample(i);
  ASSERT_GT(got.size(), want.size() / 2);
  EXPECT_GT(BestCorrelation(want, got, 1200), 0.9);
}

TEST(Mp3ExportTest, WritesOnlyWhereAsked) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media12.qvm");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 500;
  ASSERT_TRUE(WriteRecording(media, shape));
  const std::string nowhere = dir.File("no/such/folder/out.mp3");
  EXPECT_EQ(Zq2Mp3(media.c_str(), nowhere.c_str()), 0);
  EXPECT_EQ(Zq2Mp3FrameTime(), convert::kMp3NotStarted);
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "media12.qvm");
  EXPECT_EQ(Zq2Mp3(dir.File("missing.qvm").c_str(), dir.File("x.mp3").c_str()), 0);
}

TEST(Mp3ExportTest, DamagedRecordingEndsWithTheFailureValue) {
  testsupport::TempDir dir;
  const std::string media = dir.Write("bad.zq", std::string(200, 'x'));
  const std::string mp3 = dir.File("bad.mp3");
  ASSERT_EQ(Zq2Mp3(media.c_str(), mp3.c_str()), 1);
  EXPECT_EQ(PollUntilEnd(Zq2Mp3FrameTime).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(mp3));
  EXPECT_FALSE(fs::exists(mp3 + ".part"));
}

TEST(Mp3ExportTest, StopKeepsWhatWasWrittenAndClearsTheTime) {
  testsupport::TempDir dir;
  const std::string media = dir.File("long.zq"), mp3 = dir.File("long.mp3");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 30000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2Mp3(media.c_str(), mp3.c_str()), 1);
  while (Zq2Mp3FrameTime() < 640) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(StopZq2Mp3(), 1);
  EXPECT_EQ(Zq2Mp3FrameTime(), 0);
  ASSERT_TRUE(fs::exists(mp3));
  const double duration = std::atof(Probe(mp3, "format=duration").c_str());
  EXPECT_GT(duration, 0.5);
  EXPECT_LT(duration, 29.0);
}

}  // namespace
