// The player engine by hand: decode-and-present throughput of a 1920 x 1080
// recording (frames per CPU second against the recording's own frame rate,
// drawn into an 800 x 600 control, so the scaling runs), and the time of a
// seek to random points of a 1- and a 60-minute recording with the
// recorder's key-frame spacing.  Targets: 20 x real time, seeks under 50 ms.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "player/player_engine.h"
#include "real_recording.h"

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = plat::PathJoin(plat::TempFolder(), name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) return "";
  return path;
}

std::unique_ptr<zqplayer::PlayerEngine> Engine() {
  zqplayer::PlayerHost host;
  auto e = std::make_unique<zqplayer::PlayerEngine>(host);
  e->SetDisplaySize(800, 600);
  return e;
}

int Throughput() {
  playertest::RecordingShape s;
  s.width = 1920;
  s.height = 1080;
  s.durationMs = 20480;
  s.keyEveryMs = 2048;
  s.frameEveryMs = 64;  // 15.6 frames per second
  s.keepPictures = false;
  playertest::Recording rec;
  if (!playertest::BuildRecording(s, rec)) return 1;
  const std::string path = WriteTemp("zqp-bench-1080.zq", rec.bytes);
  if (path.empty()) return 1;
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    auto e = Engine();
    if (e->SetFile(path) != zqplayer::kStateOpen) return 1;
    const double c0 = CpuSeconds();
    e->doSetPos(0, true, false);
    while (e->decodedTime() < s.durationMs - 64 && e->running()) plat::Sleep(1);
    const double cpu = CpuSeconds() - c0;
    e->Terminator();
    const double fps = rec.frameTimes.size() / cpu;
    const double own = rec.frameTimes.size() * 1000.0 / s.durationMs;
    best = std::max(best, fps / own);
    std::printf("decode and present 1920x1080 into 800x600: %zu frames in %.3f s CPU: %.1f fps = %.1f x real time\n",
                rec.frameTimes.size(), cpu, fps, fps / own);
  }
  std::remove(path.c_str());
  std::printf("best %.1f x real time (target 20)\n", best);
  return 0;
}

// Seeks to random points of a recording whose key frames are as far apart
// as the recorder's (35 to 49 s): each seek reads its key frame's piece and
// decodes what of it the target still shows.
bool SeekCase(int32_t minutes, double& median, double& worst) {
  playertest::RecordingShape s;
  s.width = static_cast<uint16_t>(std::getenv("ZQP_BENCH_SEEK_W") ? std::atoi(std::getenv("ZQP_BENCH_SEEK_W")) : 1280);
  s.height = static_cast<uint16_t>(s.width * 9 / 16);
  s.durationMs = minutes * 60 * 1000 / 64 * 64;
  s.keyEveryMs = 40960;
  s.frameEveryMs = 256;
  s.keepPictures = false;
  playertest::Recording rec;
  const double b0 = WallMs();
  if (!playertest::BuildRecording(s, rec)) return false;
  std::printf("%d-minute recording %dx%d, key frames every %.1f s: %.1f MB, built in %.0f ms\n", minutes, s.width,
              s.height, s.keyEveryMs / 1000.0, rec.bytes.size() / 1e6, WallMs() - b0);
  const std::string path = WriteTemp("zqp-bench-seek.zq", rec.bytes);
  rec = playertest::Recording{};
  if (path.empty()) return false;
  auto e = Engine();
  if (e->SetFile(path) != zqplayer::kStateOpen) return false;
  std::mt19937 rng(7);
  std::vector<double> ms;
  for (int i = 0; i < 40; ++i) {
    const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(s.durationMs));
    const double t0 = WallMs();
    e->doSetPos(t, true, false);
    ms.push_back(WallMs() - t0);
  }
  e->Terminator();
  std::remove(path.c_str());
  std::sort(ms.begin(), ms.end());
  median = ms[ms.size() / 2];
  worst = ms.back();
  return true;
}

// The machine's load beside the figures: timings on a busy machine run long.
void PrintLoad() {
  char text[64] = {0};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::printf("load average: %s", text[0] ? text : "unknown\n");
}

int Seeks() {
  constexpr double kTargetMs = 50;
  PrintLoad();
  for (const int32_t minutes : {1, 60}) {
    double median = 0, worst = 0;
    if (!SeekCase(minutes, median, worst)) return 1;
    std::printf("seek in %d min: median %.1f ms, worst %.1f ms over 40 seeks (target under %.0f ms at every point): %s\n",
                minutes, median, worst, kTargetMs, worst < kTargetMs ? "PASS" : "MISS");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  int rc = 0;
  if (which == "all" || which == "decode") rc |= Throughput();
  if (which == "all" || which == "seek") rc |= Seeks();
  return rc;
}
