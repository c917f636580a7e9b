// A whole recording through the exports, under Xvfb at 1920 x 1080 and
// 30 fps with the scripted screen and the test microphone, for 30 s: CPU per
// recorded second and bytes per second of the whole engine (all its
// threads), against ffmpeg's x11grab and pulse inputs with flashsv2 and
// libopus on the same display in the same run.  Target: cpu_ratio at most
// 0.35; stop_ms (EncoderStop, final merge included) about a second.
//
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/engine_bench'
// (starts its own X server; needs ffmpeg with libopus and the test sound
// server's "Sine microphone").
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/engine/encoder_exports.h"
#include "core/engine/grab_thread.h"
#include "core/format/header_index.h"
#include "plat/base/ticks.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"
#include "scripted_screen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using benchscreen::kH;
using benchscreen::kW;
constexpr int kFps = 30, kSeconds = 30;
constexpr char kMicrophone[] = "Sine microphone";
constexpr char kMicrophoneSource[] = "microphone";

std::string g_display;

std::unique_ptr<plat::screen::ScreenSource> OpenBenchScreen() {
  return plat::screen::OpenX11Screen(g_display.c_str());
}

double CpuMs(const rusage& r) {
  return r.ru_utime.tv_sec * 1e3 + r.ru_utime.tv_usec / 1e3 + r.ru_stime.tv_sec * 1e3 +
         r.ru_stime.tv_usec / 1e3;
}

struct Result {
  double cpuMs = 0;
  double bytes = 0;
  double seconds = 0;  // recorded media time
  double stopMs = 0;
};

Result RunOurs(const fs::path& dir) {
  Result res;
  const std::string media = (dir / "bench.zq").string();
  SetRecordingScreenFactory(&OpenBenchScreen);
  zqSetAudioDevice(kMicrophone);
  EncoderSetFilename(media.c_str(), "", (dir / "inteIndex.txt").c_str());
  SetCaptureFrameRate(kFps);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EncoderInitDevice();
  if (EncoderQueryDevice() != 1) {
    EncoderCloseDevice();
    return res;
  }
  EncoderStart(0);
  plat::Sleep(kSeconds * 1000);
  const uint32_t t0 = plat::GetTickCount();
  EncoderStop(0);
  res.stopMs = plat::GetTickCount() - t0;
  getrusage(RUSAGE_SELF, &after);
  res.cpuMs = CpuMs(after) - CpuMs(before);
  zq::StdFile f(media.c_str(), "rb");
  ZQ_Header h;
  if (f && zq::LoadHeader(f.get(), h)) {
    res.seconds = h.durationMs / 1000.0;
    res.bytes = static_cast<double>(h.endOfData);
  }
  return res;
}

// No container takes both flashsv2 and Opus: one ffmpeg writes the picture
// to an FLV file and the sound to an Ogg file.
Result RunFfmpeg(const std::string& display, const fs::path& dir) {
  Result res;
  const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  const std::string fps = std::to_string(kFps), secs = std::to_string(kSeconds);
  const std::string video = (dir / "ffmpeg.flv").string(), audio = (dir / "ffmpeg.opus").string();
  const char* argv[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
                        "-framerate", fps.c_str(), "-video_size", size.c_str(), "-i",
                        display.c_str(), "-f", "pulse", "-i", kMicrophoneSource, "-map", "0:v",
                        "-t", secs.c_str(), "-c:v", "flashsv2", video.c_str(), "-map", "1:a",
                        "-t", secs.c_str(), "-c:a", "libopus", "-b:a", "32k", audio.c_str(),
                        nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return res;
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  std::error_code ev, ea;
  const auto videoBytes = fs::file_size(video, ev), audioBytes = fs::file_size(audio, ea);
  res.cpuMs = CpuMs(r);
  res.bytes = ev || ea ? 0.0 : static_cast<double>(videoBytes + audioBytes);
  res.seconds = kSeconds;
  return res;
}

void BM_EngineVsFfmpeg(benchmark::State& state) {
  screentest::XvfbServer server(kW, kH, 24);
  if (!server.ok()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  g_display = server.display();
  const fs::path dir = fs::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Result ours, theirs;
  for (auto _ : state) {
    pid_t script = benchscreen::StartScript(server.display(), kSeconds + 5);
    plat::Sleep(1500);  // the windows are up
    ours = RunOurs(dir);
    kill(script, SIGTERM);
    waitpid(script, nullptr, 0);

    script = benchscreen::StartScript(server.display(), kSeconds + 5);
    plat::Sleep(1500);
    theirs = RunFfmpeg(server.display(), dir);
    kill(script, SIGTERM);
    waitpid(script, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ours.seconds <= 0 || theirs.bytes <= 0) {
    state.SkipWithError("a run produced nothing (sound server? ffmpeg?)");
    return;
  }
  const double oursCpu = ours.cpuMs / ours.seconds, theirCpu = theirs.cpuMs / theirs.seconds;
  state.counters["ours_cpu_ms_per_s"] = oursCpu;
  state.counters["ffmpeg_cpu_ms_per_s"] = theirCpu;
  state.counters["cpu_ratio"] = oursCpu / theirCpu;
  state.counters["ours_bytes_per_s"] = ours.bytes / ours.seconds;
  state.counters["ffmpeg_bytes_per_s"] = theirs.bytes / theirs.seconds;
  state.counters["bytes_ratio"] = (ours.bytes / ours.seconds) / (theirs.bytes / theirs.seconds);
  state.counters["stop_ms"] = ours.stopMs;
}
BENCHMARK(BM_EngineVsFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
