// Screen recording cost at 1920 x 1080 under Xvfb: the project's screen
// thread against ffmpeg's x11grab with the flashsv2 codec, on the same
// scripted screen (typing, scrolling, a moving window; scripted_screen.h).  Reported as CPU
// time and bytes per frame of each, and their ratios.
//
// Run: build/bin/screen_bench   (needs Xvfb and ffmpeg; starts its own server)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/screen/screen_thread.h"
#include "core/writer/stream_items.h"
#include "plat/base/job_thread.h"
#include "plat/base/ticks.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"
#include "scripted_screen.h"

extern char** environ;

namespace {

using benchscreen::kH;
using benchscreen::kW;
constexpr int kFps = 30, kSeconds = 10;

double CpuMs(const rusage& r) {
  return r.ru_utime.tv_sec * 1e3 + r.ru_utime.tv_usec / 1e3 + r.ru_stime.tv_sec * 1e3 +
         r.ru_stime.tv_usec / 1e3;
}

// Counts the grabs of the screen thread.
class CountingSource : public plat::screen::ScreenSource {
 public:
  explicit CountingSource(plat::screen::ScreenSource& s) : s_(s) {}
  int BitsPerPixel() const override { return s_.BitsPerPixel(); }
  int32_t Width() const override { return s_.Width(); }
  int32_t Height() const override { return s_.Height(); }
  std::vector<plat::screen::Monitor> Monitors() override { return s_.Monitors(); }
  bool Capture(int32_t x, int32_t y, int32_t w, int32_t h) override {
    ++captures;
    return s_.Capture(x, y, w, h);
  }
  const uint8_t* Row(int32_t y) const override { return s_.Row(y); }
  bool CursorPosition(int32_t& x, int32_t& y) override { return s_.CursorPosition(x, y); }
  bool CursorShape(plat::screen::CursorImage& out) override { return s_.CursorShape(out); }
  std::u16string ForegroundTitle() override { return s_.ForegroundTitle(); }
  std::atomic<int> captures{0};

 private:
  plat::screen::ScreenSource& s_;
};

struct Result {
  double cpuMs = 0;
  double bytes = 0;
  double frames = 0;
};

Result RunOurs(const std::string& display) {
  auto x11 = plat::screen::OpenX11Screen(display.c_str());
  if (!x11) return {};
  CountingSource source(*x11);
  RecorderContext ctx;
  RecorderGlobals globals;
  ctx.screen.frameRate = kFps;
  ctx.screen.kScreen = std::make_unique<CScreenStreamBuffer>(streamcap::kScreen);
  ctx.screen.kScreen->InitInstance();
  ctx.writer.titlePool = std::make_unique<TitlePool>();
  ctx.run.hGrabEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hScreenEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hSplashEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hSplashEvent->Set();
  const uint32_t t0 = plat::GetTickCount();
  screen::ScreenThreadEnv env;
  env.ctx = &ctx;
  env.globals = &globals;
  env.source = &source;
  env.elapsedMs = [t0] { return plat::GetTickCount() - t0; };
  env.setError = nullptr;
  std::atomic<double> bytes{0};
  double drainCpu = 0;
  // The multiplexer's part: take the items out as they come.
  plat::JobThread drain;
  drain.Start("bench drain", [&] {
    while (drain.run.load()) {
      uint8_t* at = nullptr;
      while (size_t n = ctx.screen.kScreen->Peek(&at, sizeof(ScreenItemHead))) {
        bytes = bytes.load() + static_cast<double>(n - 4);
        ctx.screen.kScreen->Consume(at, n);
      }
      plat::Sleep(5);
    }
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    drainCpu = CpuMs(r);
  });
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  screen::ScreenThread thread(std::move(env));
  thread.Start();
  ctx.run.hGrabEvent->Wait(5000);
  const int startCaptures = source.captures.load();
  plat::Sleep(kSeconds * 1000);
  const int frames = source.captures.load() - startCaptures;
  ctx.run.started = 0;
  thread.Join();
  getrusage(RUSAGE_SELF, &after);
  drain.Stop();
  return {CpuMs(after) - CpuMs(before) - drainCpu, bytes.load(), static_cast<double>(frames)};
}

Result RunFfmpeg(const std::string& display, const std::string& out) {
  const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  const std::string fps = std::to_string(kFps), secs = std::to_string(kSeconds);
  const char* argv[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
                        "-framerate", fps.c_str(), "-video_size", size.c_str(), "-i",
                        display.c_str(), "-t", secs.c_str(), "-c:v", "flashsv2", out.c_str(),
                        nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return {};
  }
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(out, ec);
  return {CpuMs(r), ec ? 0.0 : static_cast<double>(bytes), static_cast<double>(kFps * kSeconds)};
}

void BM_ScreenThreadVsFfmpegFlashsv2(benchmark::State& state) {
  screentest::XvfbServer server(kW, kH, 24);
  if (!server.ok()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const std::string out =
      (std::filesystem::temp_directory_path() / ("screen_bench_" + std::to_string(getpid()) + ".flv"))
          .string();
  Result ours, theirs;
  for (auto _ : state) {
    pid_t script = benchscreen::StartScript(server.display(), kSeconds + 2);
    plat::Sleep(1500);  // the windows are up
    ours = RunOurs(server.display());
    kill(script, SIGTERM);
    waitpid(script, nullptr, 0);

    script = benchscreen::StartScript(server.display(), kSeconds + 2);
    plat::Sleep(1500);
    theirs = RunFfmpeg(server.display(), out);
    kill(script, SIGTERM);
    waitpid(script, nullptr, 0);
  }
  std::filesystem::remove(out);
  if (ours.frames <= 0 || theirs.frames <= 0 || theirs.bytes <= 0) {
    state.SkipWithError("a run produced nothing");
    return;
  }
  const double oursCpu = ours.cpuMs / ours.frames, theirCpu = theirs.cpuMs / theirs.frames;
  const double oursBytes = ours.bytes / ours.frames, theirBytes = theirs.bytes / theirs.frames;
  state.counters["ours_fps"] = ours.frames / kSeconds;
  state.counters["ours_cpu_ms_per_frame"] = oursCpu;
  state.counters["ffmpeg_cpu_ms_per_frame"] = theirCpu;
  state.counters["cpu_ratio"] = oursCpu / theirCpu;
  state.counters["ours_bytes_per_frame"] = oursBytes;
  state.counters["ffmpeg_bytes_per_frame"] = theirBytes;
  state.counters["bytes_ratio"] = oursBytes / theirBytes;
  state.counters["ours_core_fraction"] = ours.cpuMs / (kSeconds * 1000.0);
}
BENCHMARK(BM_ScreenThreadVsFfmpegFlashsv2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
