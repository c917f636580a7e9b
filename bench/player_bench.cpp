// The player on real engine recordings (bench/engine_recordings.h: one
// minute recorded under Xvfb at 1920 x 1080 with the busy scripted screen
// and one with the calm lecture, and ten minutes and an hour of appended
// copies of each, all with the engine's own key-frame spacing),
// drawn into an 800 x 600 control so the scaling runs:
//   decode:  every record of the 1- and the 60-minute recording through the
//            player's screen decoder (cut and scaled) and its sound decoder,
//            to the end; target 20 x real time per CPU second;
//   present: the control's engine plays the 1-minute recording at its
//            highest speed through the test sound server; every picture is
//            presented, the clock reaches the end; target 20 x real time;
//   seek:    100 seeks (ZQP_BENCH_SEEKS) to random points of each recording,
//            local, in four controls in turn: right after the open with the
//            snapshot worker running, the worker held back, after the
//            worker has finished, and opened again (the snapshot cache);
//            target median under 25 ms and every seek under 50 ms, and the
//            player's memory under 300 MB; then 20 seeks of each hour from
//            lighttpd on this machine once its pieces are cached (left out
//            with ZQP_BENCH_LOCAL_ONLY set);
//   play:    the 1-minute recording played in real time for 20 s: the CPU
//            the playback takes.
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/player_bench MODE [folder] [name part]'
// with MODE all, decode, present, play or seek (starts its own X server for
// the recording; the recordings stay in the folder, default
// build/bench_recordings beside build/bin, and are reused once verified).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/format/header_index.h"
#include "core/format/jpeg_component.h"
#include "core/format/record_reader.h"
#include "engine_recordings.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "player/player_engine.h"
#include "player/screen_decoder.h"
#include "web_server.h"

namespace {

constexpr int32_t kAreaW = 800, kAreaH = 600;
constexpr double kRealTimeTarget = 20, kSeekTargetMs = 50, kSeekMedianTargetMs = 25;
constexpr double kPlayerMemoryTargetMb = 300;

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

// The machine's load beside the figures: timings on a busy machine run long.
std::string Load() {
  char text[64] = {0};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::string s = text;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s.empty() ? "unknown" : s;
}

const char* Verdict(bool ok) { return ok ? "PASS" : "MISS"; }

std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What the decode thread does with each record, without its pacing: screen
// blocks composed, cut and scaled into the control's area; sound packets
// decoded.
bool DecodeCase(const std::string& path) {
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex h;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), h) || h.entries.empty()) return false;
  zqaudio::ZqAudioBinding audio;
  void* opus = nullptr;
  if (!audio.Load() || audio.initDec(std::max<int32_t>(h.header.codec.channels, 1), h.header.codec.sampleRate, 16,
                                     int32_t{h.header.codec.audioKbps} * 1000, &opus) < 0)
    return false;
  zqcore::JpegComponent jpeg;
  zqplayer::ScreenDecoder screen;
  if (jpeg.Load(zqcore::JpegComponent::Side::Decompress) == plat::BindStatus::Ok) screen.SetJpeg(&jpeg);
  if (!screen.SetPictureSize(h.entries[0].width, h.entries[0].height)) return false;
  screen.SetPlacement(zqplayer::KeepRatio(screen.width(), screen.height(), kAreaW, kAreaH, false));
  std::vector<int16_t> pcm(8192);
  zqplayer::Patch patch;
  long frames = 0, sounds = 0, failed = 0;
  int32_t last = 0;
  const double c0 = CpuSeconds(), w0 = WallMs();
  zq::RecordReader records(f.get(), zq::kHeaderSize, h.header.endOfData);
  std::vector<uint8_t> payload;
  for (zq::RecordInfo info; records.Next(info);) {
    if (info.tag != FRAME && info.tag != AUDIO && info.tag != AUDIO_MEND) continue;
    payload.resize(records.payloadSize());
    if (!records.ReadPayload(payload.data(), payload.size())) return false;
    last = static_cast<int32_t>(info.timeMs);
    if (info.tag == FRAME) {
      if (payload.size() < sizeof(ScreenBlock)) continue;
      ScreenBlock b;
      std::memcpy(&b, payload.data(), sizeof b);
      ++frames;
      if (!screen.ComposeAndCut(b, payload.data() + sizeof b, payload.size() - sizeof b, patch)) ++failed;
    } else {
      ++sounds;
      if (audio.decode(payload.data(), static_cast<int32_t>(payload.size()), pcm.data(), opus) <= 0) ++failed;
    }
  }
  const double cpu = CpuSeconds() - c0, wall = (WallMs() - w0) / 1000;
  audio.destroyDec(opus);
  const double seconds = h.header.durationMs / 1000.0;
  const bool toEnd = last + 64 >= static_cast<int32_t>(h.header.durationMs) - 1000;
  const double x = seconds / cpu;
  std::printf("decode %s: %ld screen blocks, %ld sound packets (%ld did not decode) to %.1f of %.1f s in %.2f s CPU "
              "(%.2f s wall): %.1f x real time, target %.0f x: %s\n",
              Name(path).c_str(), frames, sounds, failed, (last + 64) / 1000.0, seconds, cpu, wall, x,
              kRealTimeTarget, Verdict(toEnd && failed == 0 && x >= kRealTimeTarget));
  return true;
}

// The control's engine playing at its highest speed: presentation thread,
// sound thread and clock as a user has them.
bool PresentCase(const std::string& path) {
  std::atomic<long> draws{0};
  zqplayer::PlayerHost host;
  host.invalidate = [&](int32_t, int32_t, int32_t, int32_t) { ++draws; };
  zqplayer::PlayerEngine e(host);
  e.SetDisplaySize(kAreaW, kAreaH);
  if (e.SetFile(path) != zqplayer::kStateOpen) return false;
  const int32_t duration = e.duration();
  long frames = 0;
  {
    zq::StdFile f(path.c_str(), "rb");
    zq::HeaderAndIndex h;
    if (!f || !zq::LoadHeaderAndIndex(f.get(), h)) return false;
    zq::RecordReader records(f.get(), zq::kHeaderSize, h.header.endOfData);
    for (zq::RecordInfo info; records.Next(info);) frames += info.tag == FRAME;
  }
  // The snapshot worker's CPU is not the presentation's.
  for (const double t0 = WallMs(); !e.snapshotsComplete() && WallMs() - t0 < 120000;) plat::Sleep(20);
  e.SetPlaybackSpeed(4.0);
  const double c0 = CpuSeconds(), w0 = WallMs();
  e.doSetPos(0, true, false);
  if (e.Play() != 1) {
    std::printf("present %s: the playback did not start (sound server?)\n", Name(path).c_str());
    return false;
  }
  // The clock stops at the end; a stall shows as a clock that stands still.
  int32_t lastClock = -1;
  double stillSince = WallMs();
  while (WallMs() - stillSince < 5000) {
    plat::PumpMessages();
    plat::Sleep(20);
    const int32_t now = e.currentTime();
    if (now != lastClock) {
      lastClock = now;
      stillSince = WallMs();
    }
    if (e.decodeEnded() && e.lastFrameTime() >= 0 && now >= duration - 200) break;
  }
  const double cpu = CpuSeconds() - c0, wall = (WallMs() - w0) / 1000;
  const int32_t shownTo = e.lastFrameTime(), clock = e.currentTime();
  e.Terminator();
  const double seconds = duration / 1000.0, x = seconds / cpu;
  const bool toEnd = clock >= duration - 200;
  std::printf("present %s at 4x: clock at %.1f of %.1f s, last picture at %.1f s, %ld draws for %ld screen blocks, "
              "%.2f s CPU in %.1f s wall: %.1f x real time, target %.0f x: %s\n",
              Name(path).c_str(), clock / 1000.0, seconds, shownTo / 1000.0, draws.load(), frames, cpu, wall, x,
              kRealTimeTarget, Verdict(toEnd && x >= kRealTimeTarget));
  return true;
}

// The control's engine playing in real time, as a user watches it: the CPU
// the playback takes (decode, presentation and sound threads together).
bool PlayCase(const std::string& path) {
  zqplayer::PlayerHost host;
  host.invalidate = [](int32_t, int32_t, int32_t, int32_t) {};
  zqplayer::PlayerEngine e(host);
  e.SetDisplaySize(kAreaW, kAreaH);
  if (e.SetFile(path) != zqplayer::kStateOpen) return false;
  // The snapshot worker's CPU is not the playback's.
  for (const double t0 = WallMs(); !e.snapshotsComplete() && WallMs() - t0 < 120000;) plat::Sleep(20);
  e.doSetPos(0, true, false);
  if (e.Play() != 1) {
    std::printf("play %s: the playback did not start (sound server?)\n", Name(path).c_str());
    return false;
  }
  constexpr double kPlayMs = 20000;
  const double c0 = CpuSeconds(), w0 = WallMs();
  while (WallMs() - w0 < kPlayMs) {
    plat::PumpMessages();
    plat::Sleep(20);
  }
  const double cpu = CpuSeconds() - c0, wall = (WallMs() - w0) / 1000;
  const int32_t clock = e.currentTime();
  e.Terminator();
  std::printf("play %s at 1x: clock at %.1f s after %.1f s wall, %.2f s CPU: %.1f %% of one core\n", Name(path).c_str(),
              clock / 1000.0, wall, cpu, 100 * cpu / wall);
  return clock > 0;
}

// A seek to t and its wall and CPU time; false when it ended before t.
bool TimedSeek(zqplayer::PlayerEngine& e, const std::string& path, int32_t t, std::vector<double>& ms,
               std::vector<double>& cpu) {
  const double t0 = WallMs(), c0 = CpuSeconds();
  e.doSetPos(t, true, false);
  ms.push_back(WallMs() - t0);
  cpu.push_back((CpuSeconds() - c0) * 1000);
  if (e.currentTime() >= t) return true;
  std::printf("seek %s: the seek to %d ended at %d\n", Name(path).c_str(), t, e.currentTime());
  return false;
}

// Each figure beside its target and verdict; false when one misses.
bool Report(const std::string& path, const char* how, std::vector<double>& ms, std::vector<double>& cpu) {
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  const double median = ms[ms.size() / 2], p90 = ms[ms.size() * 9 / 10], worst = ms.back();
  const bool ok = median < kSeekMedianTargetMs && worst < kSeekTargetMs;
  // CPU per seek (every thread of the process) says what a seek costs.
  std::printf(
      "seek %s (%s): median %.1f ms (target < %.0f: %s), p90 %.1f ms, worst %.1f ms (target < %.0f: %s) over "
      "%zu seeks; CPU median %.1f ms, worst %.1f ms\n",
      Name(path).c_str(), how, median, kSeekMedianTargetMs, Verdict(median < kSeekMedianTargetMs), p90, worst,
      kSeekTargetMs, Verdict(worst < kSeekTargetMs), ms.size(), cpu[cpu.size() / 2], cpu.back());
  std::fflush(stdout);
  return ok;
}

// The process's resident bytes now, and at most since the last ResetPeak.
size_t StatusBytes(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kb = 0;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) kb = std::strtoull(line + n, nullptr, 10);
  std::fclose(f);
  return kb * 1024;
}
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The snapshot cache of this run, empty before each first open.
std::string g_cache;
void ForgetCache() {
  std::error_code ec;
  std::filesystem::remove_all(g_cache, ec);
  std::filesystem::create_directories(g_cache, ec);
}

int SeekCount() {
  const char* v = std::getenv("ZQP_BENCH_SEEKS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 100;
}

// Random seeks to the same points in four controls, one after the other:
// right after the open with the snapshot worker running (no snapshot
// cache); with the worker held back, so that no seek finds a snapshot;
// after the worker has been through the file (and the player's memory
// then); and on opening the file again, when the snapshots of the last
// open are in the user's cache.
bool SeekCase(const std::string& path) {
  std::vector<int32_t> points;
  {
    zqplayer::PlayerHost host;
    zqplayer::PlayerEngine e(host);
    e.HoldSnapshots(true);
    if (e.SetFile(path) != zqplayer::kStateOpen) return false;
    std::mt19937 rng(7);
    for (int i = 0, n = SeekCount(); i < n; ++i)
      points.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(e.duration() - 64)));
  }
  bool ok = true;
  const auto round = [&](zqplayer::PlayerEngine& e, const char* how) {
    std::vector<double> ms, cpu;
    for (const int32_t t : points)
      if (!TimedSeek(e, path, t, ms, cpu)) return false;
    ok = Report(path, how, ms, cpu) && ok;
    return true;
  };
  {
    ForgetCache();
    zqplayer::PlayerHost host;
    zqplayer::PlayerEngine e(host);
    e.SetDisplaySize(kAreaW, kAreaH);
    if (e.SetFile(path) != zqplayer::kStateOpen || !round(e, "right after the open, the worker running")) return false;
  }
  {
    ForgetCache();
    zqplayer::PlayerHost host;
    zqplayer::PlayerEngine e(host);
    e.SetDisplaySize(kAreaW, kAreaH);
    e.HoldSnapshots(true);
    if (e.SetFile(path) != zqplayer::kStateOpen || !round(e, "the worker held back")) return false;
    if (e.snapshots().count() != 0) {
      std::printf("seek %s: the held worker made %zu snapshots: those figures are not cold\n", Name(path).c_str(),
                  e.snapshots().count());
      return false;
    }
  }
  {
    ForgetCache();
    const size_t before = StatusBytes("VmRSS:");
    ResetPeak();
    zqplayer::PlayerHost host;
    zqplayer::PlayerEngine e(host);
    e.SetDisplaySize(kAreaW, kAreaH);
    const double w0 = WallMs(), c0 = CpuSeconds();
    if (e.SetFile(path) != zqplayer::kStateOpen) return false;
    while (!e.snapshotsComplete() && WallMs() - w0 < 30 * 60 * 1000) plat::Sleep(50);
    std::printf("seek %s: snapshot worker through %d of %zu pieces in %.1f s (%.1f s CPU): %zu snapshots, %.1f MB\n",
                Name(path).c_str(), e.snapshots().piecesDone(), e.index().size() - 1, (WallMs() - w0) / 1000,
                CpuSeconds() - c0, e.snapshots().count(), e.snapshots().bytes() / 1e6);
    if (!round(e, "after the worker has finished")) return false;
    const double grown = (static_cast<double>(StatusBytes("VmHWM:")) - static_cast<double>(before)) / 1e6;
    const bool fits = grown < kPlayerMemoryTargetMb;
    std::printf("seek %s: the player's memory grew by at most %.0f MB from the open (target < %.0f MB: %s)\n",
                Name(path).c_str(), grown, kPlayerMemoryTargetMb, Verdict(fits));
    ok = fits && ok;
  }
  {
    zqplayer::PlayerHost host;
    zqplayer::PlayerEngine e(host);
    e.SetDisplaySize(kAreaW, kAreaH);
    if (e.SetFile(path) != zqplayer::kStateOpen || !round(e, "opened again, right after the open")) return false;
  }
  return ok;
}

// From a web server on this machine: a first round of seeks fetches the
// pieces into the control's cache, the worker makes their snapshots, and
// the same seeks again are timed.  Each seek ends with its event.
bool RemoteSeekCase(const std::string& path) {
  testsupport::WebServer server;
  if (!server.Start(std::filesystem::path(path).parent_path().string())) {
    std::printf("seek %s (from a server): lighttpd did not start\n", Name(path).c_str());
    return false;
  }
  std::atomic<int> finished{0};
  const plat::WindowId window = plat::CreateWindow("player-bench", "", [&](plat::WindowId, uint32_t m, uintptr_t, intptr_t) {
    if (m == zqplayer::SeekFinishMessage) ++finished;
    return intptr_t{0};
  });
  bool ok = true;
  {
    zqplayer::PlayerHost host;
    host.window = window;
    zqplayer::PlayerEngine e(host);
    e.SetDisplaySize(kAreaW, kAreaH);
    if (e.SetFile(server.Url("/" + Name(path))) != zqplayer::kStateOpen) {
      plat::DestroyWindow(window);
      return false;
    }
    std::mt19937 rng(11);
    std::vector<int32_t> points;
    for (int i = 0; i < 20; ++i) points.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(e.duration() - 64)));
    auto round = [&](std::vector<double>& ms) {
      for (const int32_t t : points) {
        const int before = finished.load();
        const double t0 = WallMs();
        e.SetPos(t);
        while (finished.load() == before && WallMs() - t0 < 60000) {
          plat::PumpMessages();
          plat::Sleep(1);
        }
        ms.push_back(WallMs() - t0);
        if (finished.load() == before) return false;
      }
      std::sort(ms.begin(), ms.end());
      return true;
    };
    std::vector<double> first, cached;
    ok = round(first);
    // The worker comes back for the pieces the seeks fetched.
    int32_t done = -1;
    for (double still = WallMs(); ok && WallMs() - still < 3000;) {
      plat::Sleep(100);
      if (e.snapshots().piecesDone() != done) {
        done = e.snapshots().piecesDone();
        still = WallMs();
      }
    }
    ok = ok && round(cached);
    const size_t snapshotCount = e.snapshots().count();
    e.Terminator();
    if (ok) {
      std::printf("seek %s (from a server, first fetch): median %.1f ms, worst %.1f ms over %zu seeks\n",
                  Name(path).c_str(), first[first.size() / 2], first.back(), first.size());
      std::printf("seek %s (from a server, pieces cached, the worker through %d pieces: %zu snapshots): median %.1f "
                  "ms, worst %.1f ms over %zu seeks, target every seek under %.0f ms: %s\n",
                  Name(path).c_str(), done, snapshotCount, cached[cached.size() / 2], cached.back(), cached.size(),
                  kSeekTargetMs, Verdict(cached.back() < kSeekTargetMs));
    } else {
      std::printf("seek %s (from a server): a seek did not finish\n", Name(path).c_str());
    }
  }
  plat::DestroyWindow(window);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  // By default beside the program, in the build folder, so that the hour is
  // made once.
  const std::string folder =
      argc > 2 ? argv[2] : (std::filesystem::path(argv[0]).parent_path().parent_path() / "bench_recordings").string();
  const std::string only = argc > 3 ? argv[3] : "";  // decodes and seeks of the recordings so named only
  // The players' snapshot cache of this run, away from the user's.
  g_cache = (std::filesystem::temp_directory_path() / ("zqp_bench_cache_" + std::to_string(getpid()))).string();
  setenv("XDG_CACHE_HOME", g_cache.c_str(), 1);
  const benchrec::Recordings rec = benchrec::MakeRecordings(folder, 1920, 1080, true);
  if (rec.oneMinute.empty() || rec.sixtyMinutes.empty() || rec.lectureOneMinute.empty()) {
    std::printf("player_bench: no recordings (Xvfb? the test sound server's \"Sine microphone\"?)\n");
    return 1;
  }
  const std::vector<std::string> all = {rec.oneMinute,        rec.tenMinutes,        rec.sixtyMinutes,
                                        rec.lectureOneMinute, rec.lectureTenMinutes, rec.lectureSixtyMinutes};
  for (const std::string& p : all) std::printf("%s: %s\n", Name(p).c_str(), benchrec::KeyFrameSpacing(p).c_str());
  std::printf("load average before: %s\n", Load().c_str());
  std::fflush(stdout);
  bool ok = true;
  if (which == "all" || which == "decode")
    for (const std::string& p : {rec.oneMinute, rec.sixtyMinutes})
      if (Name(p).find(only) != std::string::npos) ok = DecodeCase(p) && ok;
  if (which == "all" || which == "present") ok = PresentCase(rec.oneMinute) && ok;
  if (which == "all" || which == "play") ok = PlayCase(rec.oneMinute) && ok;
  if (which == "all" || which == "seek") {
    for (const std::string& p : all)
      if (Name(p).find(only) != std::string::npos) ok = SeekCase(p) && ok;
    if (!std::getenv("ZQP_BENCH_LOCAL_ONLY"))
      for (const std::string& p : {rec.sixtyMinutes, rec.lectureSixtyMinutes})
        if (Name(p).find(only) != std::string::npos) ok = RemoteSeekCase(p) && ok;
  }
  std::error_code ec;
  std::filesystem::remove_all(g_cache, ec);
  std::printf("load average after: %s\n", Load().c_str());
  return ok ? 0 : 1;
}
