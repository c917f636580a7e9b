// The MP4 export of a 5-minute 1280x720 recording against ffmpeg encoding
// the same pictures (written once as raw B, G, R) with libx264 at the same
// preset and options, in the same run.  Prints wall and CPU seconds of both
// and the ratios ffmpeg / export (1.0 = as fast as ffmpeg; the target is at
// least 0.9).  Run by hand: build/bin/mp4_export_bench [seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert/optimize_exports.h"
#include "recording_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  double s = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    s += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return s;
}

// Picture k of the movie (from 1) shows what was recorded before 50 k ms.
bool WriteRawPictures(const std::string& path, int W, int H, uint32_t durationMs) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int last = static_cast<int>((durationMs + 49) / 50) - 1;
  std::vector<uint8_t> screen, top(static_cast<size_t>(W) * H * 3);
  uint32_t shown = UINT32_MAX;
  bool ok = true;
  for (int k = 1; k <= last && ok; ++k) {
    const uint32_t t = 50u * k - 1;
    const uint32_t update = t < 575 ? 0 : 75 + (t - 75) / 500 * 500;
    if (update != shown) {
      screen = convtest::ScreenAt(W, H, update);
      shown = update;
    }
    for (int y = 0; y < H; ++y)
      std::memcpy(&top[static_cast<size_t>(y) * W * 3], &screen[static_cast<size_t>(H - 1 - y) * W * 3], W * 3);
    int cx, cy;
    convtest::CursorAt(t < 75 ? 0 : t, cx, cy);
    for (int y = 0; y < convtest::kCursorSide; ++y)
      for (int x = 0; x < convtest::kCursorSide; ++x) {
        uint8_t* px = &top[(static_cast<size_t>(cy - convtest::kCursorHot + y) * W + cx - convtest::kCursorHot + x) * 3];
        px[0] = px[1] = 0;
        px[2] = 255;
      }
    ok = std::fwrite(top.data(), 1, top.size(), f) == top.size();
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t seconds = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 300;
  const int W = 1280, H = 720;
  const char* tmp = getenv("TMPDIR");
  const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("mp4_export_bench_" + std::to_string(getpid()));
  fs::create_directories(dir / "icons");
  const std::string media = (dir / "media.zq").string(), raw = (dir / "pictures.bgr").string();
  convtest::RecordingShape shape;
  shape.width = W;
  shape.height = H;
  shape.durationMs = seconds * 1000;
  shape.camera = false;
  std::printf("writing a %u s recording and its pictures...\n", seconds);
  if (!convtest::WriteRecording(media, shape) || !WriteRawPictures(raw, W, H, shape.durationMs) ||
      std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                   (dir / "icons/cursor.gif").string() + "'")
                      .c_str()) != 0) {
    std::fprintf(stderr, "fixture failed\n");
    return 1;
  }

  // The export, profile 2 (main, one B picture, QP 26).
  double cpu0 = CpuSeconds();
  auto t0 = Clock::now();
  const int32_t profile = 2;
  int w = W, h = H;
  zq2mp4(media.c_str(), dir.c_str(), dir.c_str(), "", &w, &h, &profile, 1, 0);
  while (getZq2mp4Status() >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double ourWall = std::chrono::duration<double>(Clock::now() - t0).count(), ourCpu = CpuSeconds() - cpu0;
  const int32_t status = getZq2mp4Status();

  // ffmpeg with libx264 at the encoder component's preset and the same options.
  const std::string cmd =
      "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt bgr24 -s 1280x720 -framerate 20 -i '" + raw +
      "' -c:v libx264 -preset medium -profile:v main -x264-params "
      "level=3:trellis=2:deblock=0,0:partitions=p8x8,b8x8,i8x8,i4x4:me=umh:bframes=1:qpmin=26:qpmax=26:keyint=120 "
      "-pix_fmt yuv420p '" + (dir / "ffmpeg.mp4").string() + "'";
  cpu0 = CpuSeconds();
  t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double ffWall = std::chrono::duration<double>(Clock::now() - t0).count(), ffCpu = CpuSeconds() - cpu0;

  std::printf("export: status %d, wall %.2f s, cpu %.2f s\n", status, ourWall, ourCpu);
  std::printf("ffmpeg: rc %d, wall %.2f s, cpu %.2f s\n", rc, ffWall, ffCpu);
  std::printf("speed vs ffmpeg: wall %.2f, cpu %.2f (target >= 0.9)\n", ffWall / ourWall, ffCpu / ourCpu);
  fs::remove_all(dir);
  return status == convert::kJobEnded && rc == 0 ? 0 : 1;
}
