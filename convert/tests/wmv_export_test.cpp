// The Windows Media export checked by ffprobe and by ffmpeg's decoding of
// the movie against the pictures the recording holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "convert/mp4_compose.h"
#include "convert/wmv_exports.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

// The pictures as stored, B, G, R, top row first.
std::vector<uint8_t> DecodeStored(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* p = ::popen(("ffmpeg -nostdin -loglevel error -i '" + path +
                     "' -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -")
                        .c_str(),
                    "r");
  if (!p) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  ::pclose(p);
  return out;
}

class WmvExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.File("icons"));
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                           dir.File("icons/cursor.gif") + "'")
                              .c_str()),
              0);
    target = dir.File("movie.wmv");
  }
  std::vector<int32_t> Export(const std::string& media, int cursorMode = 1) {
    EXPECT_EQ(Zq2WMV(media.c_str(), dir.path().c_str(), target.c_str(), cursorMode), 1);
    return PollUntilEnd(Zq2WMVTime);
  }
  testsupport::TempDir dir;
  std::string target;
};

TEST_F(WmvExportTest, MovieShowsScreenCursorCameraAndSound) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  ASSERT_TRUE(WriteRecording(media, shape));
  SetVideoAreaInWmv(80, 60, -1, -1);
  const std::vector<int32_t> seen = Export(media);
  ASSERT_EQ(seen.back(), convert::kJobEnded);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_EQ(convert::GetVideoArea().enabled, 0);

  EXPECT_EQ(Probe(target, "format=format_name"), "asf\n");
  EXPECT_EQ(Probe(target, "stream=codec_name,width,height", "v:0"), "wmv2\n320\n240\n");
  EXPECT_EQ(Probe(target, "stream=codec_name,sample_rate", "a:0"), "wmav2\n32000\n");
  EXPECT_NEAR(std::atof(Probe(target, "format=duration").c_str()), shape.durationMs / 1000.0, 0.1);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();

  std::fprintf(stderr, "START %s\n", Probe(target, "stream=start_time", "").c_str());
  const int W = shape.width, H = shape.height;
  const size_t frame = static_cast<size_t>(W) * H * 3;
  const std::vector<uint8_t> movie = DecodeStored(target);
  ASSERT_GE(movie.size(), frame * 78);
  // Picture k shows every record up to 50 k ms: also the first picture after
  // each update (25 ms before it), not the one before the update.
  for (uint32_t t : {400u, 600u, 1100u, 1200u, 2000u, 2100u, 2800u, 3100u, 3600u}) {
    const uint32_t update = t < 575 ? 0 : 75 + (t - 75) / 500 * 500;
    const std::vector<uint8_t> want = ScreenAt(W, H, update);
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
    const uint8_t* got = movie.data() + (t / 50) * frame;
    EXPECT_GT(Psnr(got, top.data(), frame), 30.0) << "at " << t << " ms";
    const uint8_t* cam = got + (static_cast<size_t>(30) * W + W - 40) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(cam[c], kCameraColour[c], 20) << "at " << t << " ms";
  }

  // The sound is the recording's signal, in step with it (within the
  // codec's own delay of a few milliseconds).
  const std::vector<int16_t> pcm = DecodeSound(target, 32000);
  ASSERT_GE(pcm.size(), 32000u * 3);
  const SignalMatch match = MatchWithSignal(pcm);
  EXPECT_GT(match.correlation, 0.9) << match.lag;
}

// Each of these ends the job with the failure value and no movie.
TEST_F(WmvExportTest, FailuresEndTheJobWithoutAMovie) {
  const std::string good = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(good, shape));
  std::ifstream in(good, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  const std::string shortHeader = dir.Write("short.zq", all.substr(0, 100));
  struct Case {
    const char* what;
    std::string media, target;
    bool removeCursor;
  } cases[] = {
      {"missing file", dir.File("none.zq"), target, false},
      {"short header", shortHeader, target, false},
      {"target folder missing", good, dir.File("no/such/movie.wmv"), false},
      {"no default cursor", good, target, true},
  };
  for (const Case& c : cases) {
    if (c.removeCursor) fs::remove(dir.File("icons/cursor.gif"));
    EXPECT_EQ(Zq2WMV(c.media.c_str(), dir.path().c_str(), c.target.c_str(), 0), 1);
    EXPECT_EQ(PollUntilEnd(Zq2WMVTime).back(), convert::kJobFailed) << c.what;
    EXPECT_FALSE(fs::exists(c.target)) << c.what;
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);  // the two recordings
}

// A stopped export finishes the part written so far as a playable movie.
TEST_F(WmvExportTest, StopKeepsAShorterPlayableMovie) {
  const std::string media = dir.File("long.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 60000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2WMV(media.c_str(), dir.path().c_str(), target.c_str(), 1), 1);
  while (Zq2WMVTime() < 1000 && Zq2WMVTime() != convert::kJobFailed)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(StopZq2WMV(), 1);
  EXPECT_EQ(Zq2WMVTime(), convert::kJobEnded);
  ASSERT_TRUE(fs::exists(target));
  const double duration = std::atof(Probe(target, "format=duration").c_str());
  EXPECT_GT(duration, 0.9);
  EXPECT_LT(duration, 50.0);
  EXPECT_EQ(StopZq2WMV(), 1);
}

TEST_F(WmvExportTest, CameraTrackMovie) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.durationMs = 3000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(ZqVideo2WMV(media.c_str(), target.c_str()), 1);
  ASSERT_EQ(PollUntilEnd(ZqVideo2WMVTime).back(), convert::kJobEnded);
  EXPECT_EQ(Probe(target, "stream=codec_name,width,height", "v:0"), "wmv2\n160\n120\n");
  EXPECT_EQ(Probe(target, "stream=codec_name", "a:0"), "wmav2\n");
  EXPECT_NEAR(std::atof(Probe(target, "format=duration").c_str()), 3.0, 0.1);
  const size_t frame = 160 * 120 * 3;
  const std::vector<uint8_t> movie = DecodeStored(target);
  ASSERT_GE(movie.size(), frame * 58);
  std::vector<uint8_t> want(frame);
  for (size_t i = 0; i < frame; ++i) want[i] = kCameraColour[i % 3];
  for (int k : {2, 20, 40, 58}) EXPECT_GT(Psnr(movie.data() + k * frame, want.data(), frame), 30.0) << k;
  // The sound track is silent.
  const std::vector<int16_t> pcm = DecodeSound(target, 32000);
  ASSERT_GE(pcm.size(), 32000u * 2);
  for (size_t n = 0; n < pcm.size(); ++n) ASSERT_LT(std::abs(pcm[n]), 64) << n;
}

// An ffmpeg program without Windows Media sound encoders: both exports fail
// instead of writing movies without sound.
TEST_F(WmvExportTest, MissingSoundCodecFailsBothExports) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(media, shape));
  char real[4096] = {};
  FILE* w = ::popen("command -v ffmpeg", "r");
  ASSERT_TRUE(w && std::fgets(real, sizeof real, w));
  ::pclose(w);
  real[std::strcspn(real, "\n")] = 0;
  fs::create_directories(dir.File("bin"));
  const std::string wrapper = dir.Write("bin/ffmpeg", std::string("#!/bin/sh\n") +
                                                          "for a in \"$@\"; do [ \"$a\" = -encoders ] && { '" + real +
                                                          "' \"$@\" | grep -v ' wmav'; exit 0; }; done\n"
                                                          "exec '" + real + "' \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (dir.File("bin") + ":" + path).c_str(), 1);
  EXPECT_EQ(Zq2WMV(media.c_str(), dir.path().c_str(), target.c_str(), 1), 1);
  EXPECT_EQ(PollUntilEnd(Zq2WMVTime).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ZqVideo2WMV(media.c_str(), target.c_str()), 1);
  EXPECT_EQ(PollUntilEnd(ZqVideo2WMVTime).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(target));
  ::setenv("PATH", path.c_str(), 1);
  // With the program's own list the same recording exports.
  EXPECT_EQ(Zq2WMV(media.c_str(), dir.path().c_str(), target.c_str(), 1), 1);
  EXPECT_EQ(PollUntilEnd(Zq2WMVTime).back(), convert::kJobEnded);
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(WmvExportTest, CameraTrackMovieNeedsACameraTrack) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(ZqVideo2WMV(media.c_str(), target.c_str()), 1);
  EXPECT_EQ(PollUntilEnd(ZqVideo2WMVTime).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
