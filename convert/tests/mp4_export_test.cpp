// The MP4 export checked by ffprobe and by ffmpeg's own decoding of the
// movie: picture size, rate, sound, duration, the screen, the cursor and the
// camera picture, and how jobs end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "convert/mp4_compose.h"
#include "core/format/media_format.h"
#include "convert/optimize_exports.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

class Mp4ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.File("icons"));
    // The default cursor picture, made by ffmpeg as a real GIF file.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                           dir.File("icons/cursor.gif") + "'")
                              .c_str()),
              0);
    out = dir.File("out");
    fs::create_directories(out);
  }

  std::vector<int32_t> Export(const std::string& media, int w, int h, int realCursor = 1, int endTime = 0,
                              const std::string& program = "") {
    const int32_t profile = 2;
    EXPECT_EQ(zq2mp4(media.c_str(), dir.path().c_str(), out.c_str(), program.c_str(), &w, &h, &profile,
                     realCursor, endTime),
              1);
    return PollUntilEnd(getZq2mp4Status);
  }

  testsupport::TempDir dir;
  std::string out;
};

TEST_F(Mp4ExportTest, MovieShowsScreenCursorCameraAndSound) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  ASSERT_TRUE(WriteRecording(media, shape));
  SetVideoAreaInMp4(80, 60, -1, -1);  // top-right corner
  const std::vector<int32_t> seen = Export(media, shape.width, shape.height);

  // Progress: from 0 upwards, never past the recording, then the end.
  ASSERT_EQ(seen.back(), convert::kJobEnded);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_LE(*std::max_element(seen.begin(), seen.end() - 1), static_cast<int32_t>(shape.durationMs));
  const std::string mp4 = out + "/media.mp4";
  ASSERT_TRUE(fs::exists(mp4));
  EXPECT_FALSE(fs::exists(out + "/media.wav"));
  EXPECT_FALSE(fs::exists(out + "/media.x264"));
  // The normal end puts the camera setting back.
  EXPECT_EQ(convert::GetVideoArea().enabled, 0);

  EXPECT_EQ(Probe(mp4, "stream=codec_name,width,height,r_frame_rate", "v:0"), "h264\n320\n240\n20/1\n");
  EXPECT_EQ(Probe(mp4, "stream=codec_name", "a:0"), "aac\n");
  const double duration = std::atof(Probe(mp4, "format=duration").c_str());
  EXPECT_NEAR(duration, shape.durationMs / 1000.0, 0.1);

  const int W = shape.width, H = shape.height;
  const size_t frame = static_cast<size_t>(W) * H * 3;
  const std::vector<uint8_t> movie = DecodeVideo(mp4, W, H);
  ASSERT_GE(movie.size(), frame * 75);
  // Picture k shows what was recorded before 50 k ms: the screen of the
  // last update (0, 575, 1075, ...) and the cursor of the last move (75,
  // 175, ...).
  for (uint32_t t : {400u, 1200u, 2000u, 2800u, 3600u}) {
    const uint32_t update = t < 575 ? 0 : 75 + (t - 75) / 500 * 500;
    std::vector<uint8_t> want = ScreenAt(W, H, update);
    // Top row first, as ffmpeg hands it out.
    std::vector<uint8_t> top(want.size());
    for (int y = 0; y < H; ++y)
      std::memcpy(&top[static_cast<size_t>(y) * W * 3], &want[static_cast<size_t>(H - 1 - y) * W * 3], W * 3);
    int cx, cy;
    CursorAt(t - 25, cx, cy);
    cx -= kCursorHot;
    cy -= kCursorHot;
    for (int y = 0; y < kCursorSide; ++y)
      for (int x = 0; x < kCursorSide; ++x) {
        const bool corner = (x == 0 || x == kCursorSide - 1) && (y == 0 || y == kCursorSide - 1);
        if (corner) continue;
        uint8_t* px = &top[(static_cast<size_t>(cy + y) * W + cx + x) * 3];
        px[0] = 0, px[1] = 0, px[2] = 255;
      }
    for (int y = 0; y < 60; ++y)
      for (int x = W - 80; x < W; ++x) std::memcpy(&top[(static_cast<size_t>(y) * W + x) * 3], kCameraColour, 3);

    const uint8_t* got = movie.data() + (t / 50 - 1) * frame;
    EXPECT_GT(Psnr(got, top.data(), frame), 35.0) << "at " << t << " ms";
    // The cursor's middle is red where the recording had it.
    const uint8_t* mid = got + (static_cast<size_t>(cy + kCursorSide / 2) * W + cx + kCursorSide / 2) * 3;
    EXPECT_GT(mid[2], 200) << "at " << t << " ms";
    EXPECT_LT(mid[1], 70) << "at " << t << " ms";
    // The camera picture in the top-right corner.
    const uint8_t* cam = got + (static_cast<size_t>(30) * W + W - 40) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(cam[c], kCameraColour[c], 20) << "at " << t << " ms";
  }

  // The sound is the recording's signal, in step with the pictures (within
  // the codecs' own delay of a few milliseconds).
  const std::vector<int16_t> pcm = DecodeSound(mp4, 32000);
  ASSERT_GE(pcm.size(), 32000u * 3);
  const SignalMatch match = MatchWithSignal(pcm);
  EXPECT_GT(match.correlation, 0.9) << match.lag;
}

// 10,000 ms give pictures 1 to 199, the last a key picture.
TEST_F(Mp4ExportTest, PictureCountFollowsTheDurationAndTheLastIsKey) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 10000;
  shape.width = 64;
  shape.height = 48;
  shape.keyEveryMs = 20000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Export(media, 64, 48).back(), convert::kJobEnded);
  // Packets as stored: one per picture, K marking a key picture.
  const std::string flags = Probe(out + "/media.mp4", "packet=flags", "v:0");
  ASSERT_EQ(std::count(flags.begin(), flags.end(), '\n'), 199);
  EXPECT_EQ(flags[0], 'K');
  EXPECT_EQ(flags[flags.rfind('\n', flags.size() - 2) + 1], 'K');
}

// The short path: the sound of "<name>.a" muxed with the H.264 stream of
// "<name>.v", both deleted afterwards.
// The dialog's default profile codes pictures out of display order: every
// picture is still shown in order, 50 ms apart, the first at 0.
TEST_F(Mp4ExportTest, PicturesAreShownInOrderFromTheStart) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 6000;
  shape.keyEveryMs = 20000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Export(media, 320, 240).back(), convert::kJobEnded);
  std::istringstream times(Probe(out + "/media.mp4", "frame=best_effort_timestamp_time", "v:0"));
  std::vector<double> shown;
  for (std::string line; std::getline(times, line);) shown.push_back(std::stod(line));
  ASSERT_EQ(shown.size(), 119u);
  EXPECT_DOUBLE_EQ(shown.front(), 0.0);
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_NEAR(shown[i] - shown[i - 1], 0.05, 1e-6) << "picture " << i;
}

// Paths relative to the caller's current folder, and an output name taken by
// a folder: the first gives a movie, the second fails and leaves no part file.
TEST_F(Mp4ExportTest, RelativePathsWorkAndATakenNameLeavesNothing) {
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(dir.File("media.zq"), shape));
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  int w = 320, h = 240;
  const int32_t profile = 2;
  EXPECT_EQ(zq2mp4("media.zq", ".", "out", "", &w, &h, &profile, 1, 0), 1);
  const int32_t status = PollUntilEnd(getZq2mp4Status).back();
  fs::current_path(before);
  EXPECT_EQ(status, convert::kJobEnded);
  EXPECT_EQ(Probe(out + "/media.mp4", "stream=codec_name", "v:0"), "h264\n");

  fs::remove(out + "/media.mp4");
  fs::create_directories(out + "/media.mp4/inside");
  EXPECT_EQ(Export(dir.File("media.zq"), 320, 240).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(out + "/media.mp4.part"));
  EXPECT_TRUE(fs::exists(out + "/media.mp4/inside"));
}

TEST_F(Mp4ExportTest, AudioAndVideoFilesBesideTheRecordingAreMuxed) {
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 2000;
  const std::string media = dir.File("rec.zq");
  ASSERT_TRUE(WriteRecording(media, shape));
  // The ".a" file: the audio bit rate, then the recording's AUDIO records.
  std::ifstream in(media, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::string a("\x20\x00", 2);
  for (size_t at = 4096; at + 5 <= all.size() && all[at] != 0;) {
    uint32_t len;
    std::memcpy(&len, &all[at + 1], 4);
    if (static_cast<uint8_t>(all[at]) == AUDIO) a += all.substr(at, len);
    at += len;
  }
  a += std::string("\0\0\xFF\xFF\xFF", 5);
  dir.Write("rec.a", a);
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=s=64x48:r=20:d=2 -c:v libx264 -f h264 '" +
                         dir.File("rec.v") + "'")
                            .c_str()),
            0);
  ASSERT_EQ(Export(media, 64, 48).back(), convert::kJobEnded);
  const std::string mp4 = out + "/media.mp4";
  EXPECT_EQ(Probe(mp4, "stream=codec_name", "a:0"), "aac\n");
  EXPECT_EQ(Probe(mp4, "stream=codec_name,width", "v:0"), "h264\n64\n");
  EXPECT_NEAR(std::atof(Probe(mp4, "format=duration").c_str()), 2.0, 0.15);
  EXPECT_FALSE(fs::exists(dir.File("rec.a")));
  EXPECT_FALSE(fs::exists(dir.File("rec.v")));
  EXPECT_FALSE(fs::exists(out + "/media.wav"));
}

TEST_F(Mp4ExportTest, EndTimeCutsTheMovie) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Export(media, 320, 240, 0, 2000).back(), convert::kJobEnded);
  const double duration = std::atof(Probe(out + "/media.mp4", "format=duration").c_str());
  EXPECT_NEAR(duration, 2.0, 0.15);
}

TEST_F(Mp4ExportTest, SmallerOutputIsScaledToIt) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Export(media, 160, 120).back(), convert::kJobEnded);
  EXPECT_EQ(Probe(out + "/media.mp4", "stream=width,height", "v:0"), "160\n120\n");
}

// Each of these ends the job with the failure value and no movie.
TEST_F(Mp4ExportTest, FailuresEndTheJobWithoutAMovie) {
  const std::string good = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(good, shape));
  std::ifstream in(good, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  const std::string shortHeader = dir.Write("short.zq", all.substr(0, 100));
  std::string badIndex = all;
  const int32_t count = 1000000;
  std::memcpy(&badIndex[20], &count, 4);  // entries far past the file
  const std::string badIndexPath = dir.Write("badindex.zq", badIndex);
  // A muxer that fails.
  const std::string program = dir.File("prog");
  fs::create_directories(program);
  {
    std::ofstream f(program + "/ffmpeg");
    f << "#!/bin/sh\nexit 1\n";
  }
  fs::permissions(program + "/ffmpeg", fs::perms::owner_all);

  struct Case {
    const char* what;
    std::string media, program;
    bool removeCursor;
  } cases[] = {
      {"missing file", dir.File("none.zq"), "", false},
      {"short header", shortHeader, "", false},
      {"index past the file", badIndexPath, "", false},
      {"muxer fails", good, program, false},
      {"no default cursor", good, "", true},
  };
  for (const Case& c : cases) {
    if (c.removeCursor) fs::remove(dir.File("icons/cursor.gif"));
    EXPECT_EQ(Export(c.media, 320, 240, 1, 0, c.program).back(), convert::kJobFailed) << c.what;
    EXPECT_FALSE(fs::exists(out + "/media.mp4")) << c.what;
  }
}

TEST_F(Mp4ExportTest, StopEndsTheJobAtOnceAndKeepsItsFiles) {
  const std::string media = dir.File("long.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 60000;
  ASSERT_TRUE(WriteRecording(media, shape));
  int w = 320, h = 240;
  const int32_t profile = 2;
  ASSERT_EQ(zq2mp4(media.c_str(), dir.path().c_str(), out.c_str(), "", &w, &h, &profile, 1, 0), 1);
  while (getZq2mp4Status() <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stopZq2mp4(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(getZq2mp4Status(), convert::kJobEnded);
  EXPECT_FALSE(fs::exists(out + "/media.mp4"));
  EXPECT_TRUE(fs::exists(out + "/media.x264"));
  EXPECT_EQ(stopZq2mp4(), 1);  // after the end: at once
}

}  // namespace
