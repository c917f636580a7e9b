// The whole engine against ffmpeg and against the floor, under Xvfb at 30
// fps with the scripted screen, the bench microphone (below) and the cursor on both
// sides: CPU per recorded second of the whole process, pictures stored.
// Per screen size, `pairs` pairs alternate which side runs first; each
// figure is the median of the pairs.
//   engine CPU <= 0.20 x ffmpeg x11grab (draw_mouse) + flashsv2 + libopus
//   engine CPU <= 1.30 x the floor (engine_floor: shared-memory grab, the
//                        engine's comparison, a copy of the changed rows)
//   still screen: engine CPU < 10 ms per recorded second
//
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/engine_bench [seconds] [pairs] [still|moving]'
// (starts its own X servers; needs ffmpeg with libopus, pactl and a sound
// server; engine_floor beside it).
//
// Both sides record from a microphone of the bench's own, a sine source
// that hands out sound in the fragments a stream asks for, as a sound card
// does.  The test server's "Sine microphone" (a null sink's monitor fed
// every 10 ms) hands out a packet every 2-3 ms whatever is asked; on it the
// sound client's thread alone wakes some 300 times a second, which measures
// the test server, not the recorder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/encoder_exports.h"
#include "core/engine/grab_thread.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "plat/base/ticks.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"
#include "scripted_screen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFps = 30;
constexpr char kMicrophone[] = "Bench microphone";
constexpr char kMicrophoneSource[] = "bench_microphone";
constexpr double kFfmpegTarget = 0.20, kFloorTarget = 1.30, kStillTargetMs = 10.0;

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
  double seconds = 0;  // recorded time
  long pictures = 0;
  double steadyMsPerSecond = 0;  // the engine without its start and stop
  double msPerSecond() const { return seconds > 0 ? cpuMs / seconds : 0; }
};

long CountPictures(const std::string& media, double& seconds) {
  zq::StdFile f(media.c_str(), "rb");
  ZQ_Header h;
  if (!f || !zq::LoadHeader(f.get(), h)) return 0;
  seconds = h.durationMs / 1000.0;
  zq::RecordReader records(f.get(), zq::kHeaderSize, h.endOfData);
  long n = 0;
  zq::RecordInfo r;
  while (records.Next(r))
    if (r.tag == FRAME) ++n;
  return n;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// CPU milliseconds of this process's threads by name, so a figure says
// where it went.
std::map<std::string, double> ThreadCpu() {
  std::map<std::string, double> out;
  const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    const std::string stat = ReadFile(task.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    // Fields after the name: state is field 3, utime 14, stime 15.
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    out[name] += (utime + stime) * tick;
  }
  return out;
}

std::string Breakdown(const std::map<std::string, double>& before,
                      const std::map<std::string, double>& after, double seconds) {
  std::string s;
  for (const auto& [name, ms] : after) {
    const auto b = before.find(name);
    const double d = ms - (b == before.end() ? 0 : b->second);
    if (d / seconds < 0.5) continue;
    char part[96];
    std::snprintf(part, sizeof part, "%s%s %.1f", s.empty() ? "" : ", ", name.c_str(), d / seconds);
    s += part;
  }
  return s;
}

Result RunOurs(const fs::path& media, int seconds, std::string* breakdown = nullptr) {
  Result res;
  SetRecordingScreenFactory(&OpenBenchScreen);
  zqSetAudioDevice(kMicrophone);
  EncoderSetFilename(media.c_str(), "", (media.parent_path() / "inteIndex.txt").c_str());
  SetCaptureFrameRate(kFps);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EncoderInitDevice();
  if (EncoderQueryDevice() != 1) {
    EncoderCloseDevice();
    return res;
  }
  EncoderStart(0);
  // The steady part: from 2 s in to just before the stop.
  plat::Sleep(2000);
  const auto threadsBefore = ThreadCpu();
  rusage steadyBefore{}, steadyAfter{};
  getrusage(RUSAGE_SELF, &steadyBefore);
  plat::Sleep(static_cast<uint32_t>(seconds - 2) * 1000);
  getrusage(RUSAGE_SELF, &steadyAfter);
  const auto threadsAfter = ThreadCpu();
  EncoderStop(0);
  getrusage(RUSAGE_SELF, &after);
  res.cpuMs = CpuMs(after) - CpuMs(before);
  res.steadyMsPerSecond = (CpuMs(steadyAfter) - CpuMs(steadyBefore)) / (seconds - 2);
  if (breakdown) *breakdown = Breakdown(threadsBefore, threadsAfter, seconds - 2);
  res.pictures = CountPictures(media.string(), res.seconds);
  return res;
}

// Runs argv, waits, and gives its CPU; false when it did not exit 0.
bool RunChild(const std::vector<std::string>& args, double& cpuMs, const std::string& out = "") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  cpuMs = CpuMs(r);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The bench's microphone in the running sound server, for the bench's run.
class BenchMicrophone {
 public:
  BenchMicrophone(const fs::path& dir) {
    ok_ = Load(dir, {"module-sine-source", "source_name=bench_sine", "rate=32000", "frequency=440"}) &&
          Load(dir, {"module-remap-source", "master=bench_sine",
                     std::string("source_name=") + kMicrophoneSource, "format=s16le",
                     std::string("source_properties='device.description=\"") + kMicrophone + "\"'"});
  }
  ~BenchMicrophone() {
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
      double cpu = 0;
      RunChild({"pactl", "unload-module", *it}, cpu);
    }
  }
  bool ok() const { return ok_; }

 private:
  bool Load(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"pactl", "load-module"});
    const fs::path out = dir / "module.txt";
    double cpu = 0;
    if (!RunChild(args, cpu, out.string())) return false;
    std::string id = ReadFile(out);
    id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return c < '0' || c > '9'; }), id.end());
    if (id.empty()) return false;
    modules_.push_back(id);
    return true;
  }
  bool ok_ = false;
  std::vector<std::string> modules_;
};

// No container takes both flashsv2 and Opus: one ffmpeg writes the picture
// to an FLV file and the sound to an Ogg file.
Result RunFfmpeg(int w, int h, const fs::path& dir, int seconds) {
  Result res;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const std::string secs = std::to_string(seconds);
  const std::string video = (dir / "ffmpeg.flv").string(), audio = (dir / "ffmpeg.opus").string();
  if (!RunChild({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "1",
                 "-framerate", std::to_string(kFps), "-video_size", size, "-i", g_display, "-f",
                 "pulse", "-i", kMicrophoneSource, "-map", "0:v", "-t", secs, "-c:v", "flashsv2",
                 video, "-map", "1:a", "-t", secs, "-c:a", "libopus", "-b:a", "32k", audio},
                res.cpuMs))
    return res;
  double probeCpu = 0;
  const fs::path count = dir / "packets.txt";
  if (RunChild({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", video},
               probeCpu, count.string()))
    res.pictures = std::atol(ReadFile(count).c_str());
  res.seconds = seconds;
  return res;
}

Result RunFloor(const fs::path& floorProgram, const fs::path& dir, int seconds) {
  Result res;
  const fs::path out = dir / "floor.txt";
  if (!RunChild({floorProgram.string(), g_display, std::to_string(seconds), std::to_string(kFps)},
                res.cpuMs, out.string()))
    return res;
  res.pictures = std::atol(ReadFile(out).c_str());
  res.seconds = seconds;
  return res;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Load() {
  double l = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &l) != 1) l = 0;
    std::fclose(f);
  }
  return l;
}

const char* Verdict(bool ok) { return ok ? "PASS" : "MISS"; }

// One screen size: pairs of (engine, ffmpeg) in alternating order, each
// pair with a floor run; false when a run produced nothing.
bool BenchSize(int w, int h, int seconds, int pairs, const fs::path& floorProgram,
               const fs::path& dir) {
  screentest::XvfbServer server(w, h, 24);
  if (!server.ok()) {
    std::printf("engine_bench %dx%d: Xvfb did not start\n", w, h);
    return false;
  }
  g_display = server.display();
  const double loadBefore = Load();
  std::vector<double> vsFfmpeg, vsFloor, ours, theirs, floors;
  long oursPictures = 0, theirPictures = 0;
  std::string threads;
  auto scripted = [&](auto run) {
    const pid_t script = benchscreen::StartScript(g_display, seconds + 5, w, h);
    plat::Sleep(1500);  // the windows are up
    const Result r = run();
    kill(script, SIGTERM);
    waitpid(script, nullptr, 0);
    return r;
  };
  for (int p = 0; p < pairs; ++p) {
    const fs::path media = dir / ("bench_" + std::to_string(w) + "_" + std::to_string(p) + ".zq");
    Result o, f;
    auto runOurs = [&] { o = scripted([&] { return RunOurs(media, seconds, &threads); }); };
    auto runTheirs = [&] { f = scripted([&] { return RunFfmpeg(w, h, dir, seconds); }); };
    if (p % 2 == 0) {
      runOurs();
      runTheirs();
    } else {
      runTheirs();
      runOurs();
    }
    const Result fl = scripted([&] { return RunFloor(floorProgram, dir, seconds); });
    std::error_code ec;
    fs::remove(media, ec);
    if (o.seconds <= 0 || f.seconds <= 0 || fl.seconds <= 0) {
      std::printf("engine_bench %dx%d: a run produced nothing (sound server? ffmpeg? floor?)\n",
                  w, h);
      return false;
    }
    ours.push_back(o.msPerSecond());
    theirs.push_back(f.msPerSecond());
    floors.push_back(fl.msPerSecond());
    vsFfmpeg.push_back(o.msPerSecond() / f.msPerSecond());
    vsFloor.push_back(o.msPerSecond() / fl.msPerSecond());
    oursPictures += o.pictures;
    theirPictures += f.pictures;
  }
  const double rf = Median(vsFfmpeg), rl = Median(vsFloor);
  std::printf(
      "engine_bench %dx%d (%d pairs of %d s, load %.1f-%.1f): engine %.1f ms/s (%ld pictures), "
      "ffmpeg %.1f ms/s (%ld pictures), floor %.1f ms/s\n",
      w, h, pairs, seconds, loadBefore, Load(), Median(ours), oursPictures / pairs, Median(theirs),
      theirPictures / pairs, Median(floors));
  std::printf("engine_bench %dx%d engine by thread (ms/s, last pair): %s\n", w, h, threads.c_str());
  std::printf("engine_bench %dx%d engine/ffmpeg cpu: %.3f target <= %.2f %s\n", w, h, rf,
              kFfmpegTarget, Verdict(rf <= kFfmpegTarget));
  std::printf("engine_bench %dx%d engine/floor cpu: %.3f target <= %.2f %s\n", w, h, rl,
              kFloorTarget, Verdict(rl <= kFloorTarget));
  std::fflush(stdout);
  return true;
}

bool BenchStill(int seconds, const fs::path& dir) {
  const int w = benchscreen::kW, h = benchscreen::kH;
  screentest::XvfbServer server(w, h, 24);
  if (!server.ok()) return false;
  g_display = server.display();
  const pid_t still = benchscreen::StartStillScreen(g_display, seconds + 5, w, h);
  plat::Sleep(1500);
  std::string threads;
  const Result o = RunOurs(dir / "still.zq", seconds, &threads);
  kill(still, SIGTERM);
  waitpid(still, nullptr, 0);
  if (o.seconds <= 0) return false;
  std::printf("engine_bench still %dx%d: %.1f ms per recorded second with start and stop, "
              "%.1f without (%ld pictures; by thread: %s)\n",
              w, h, o.msPerSecond(), o.steadyMsPerSecond, o.pictures, threads.c_str());
  std::printf("engine_bench still %dx%d steady cpu: %.1f ms/s target < %.0f %s\n", w, h,
              o.steadyMsPerSecond, kStillTargetMs, Verdict(o.steadyMsPerSecond < kStillTargetMs));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const fs::path floorProgram = fs::read_symlink("/proc/self/exe").parent_path() / "engine_floor";
  const fs::path dir = fs::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string only = argc > 3 ? argv[3] : "";  // "still" or "moving": one half
  BenchMicrophone microphone(dir);
  if (!microphone.ok()) {
    std::printf("engine_bench: the bench microphone could not be set up (pactl, sound server?)\n");
    fs::remove_all(dir);
    return 1;
  }
  bool ok = true;
  if (only != "still") {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{1920, 1200}})
      ok = BenchSize(w, h, seconds, pairs, floorProgram, dir) && ok;
  }
  if (only != "moving") ok = BenchStill(seconds, dir) && ok;
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
