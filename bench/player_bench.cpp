// The player on real engine recordings (bench/engine_recordings.h: one
// minute recorded under Xvfb at 1920 x 1080 with the busy scripted screen
// and one with the calm lecture, and an hour of appended copies of each,
// all with the engine's own key-frame spacing),
// drawn into an 800 x 600 control so the scaling runs:
//   decode:  every record of the 1- and the 60-minute recording through the
//            player's screen decoder (cut and scaled) and its sound decoder,
//            to the end; target 20 x real time per CPU second;
//   present: the control's engine plays the 1-minute recording at its
//            highest speed through the test sound server; every picture is
//            presented, the clock reaches the end; target 20 x real time;
//   seek:    40 seeks to random points of each, local, cold (the snapshot
//            worker held back, so that no seek finds a snapshot) and warm
//            (the worker has been through the file), in turn; 20 of each
//            hour from lighttpd on this machine once its pieces are cached;
//            median and worst; target every seek under 50 ms;
//   play:    the 1-minute recording played in real time for 20 s: the CPU
//            the playback takes.
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/player_bench MODE [folder] [name part]'
// with MODE all, decode, present, play or seek (starts its own X server for
// the recording; the recordings stay in the folder, default
// $TMPDIR/zqp_player_bench, and are reused once verified).
#include <time.h>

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
#include "plat/base/ticks.h"
#include "plat/ext/zqAudio/zqaudio_binding.h"
#include "player/player_engine.h"
#include "player/screen_decoder.h"
#include "plat/msg/msg.h"
#include "web_server.h"

namespace {

constexpr int32_t kAreaW = 800, kAreaH = 600;
constexpr double kRealTimeTarget = 20, kSeekTargetMs = 50;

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

void Report(const std::string& path, const char* how, std::vector<double>& ms, std::vector<double>& cpu) {
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  // CPU per seek says what the seek costs whatever the load.
  std::printf("seek %s (%s): median %.1f ms, worst %.1f ms over %zu seeks (CPU median %.1f ms, worst %.1f ms), "
              "target every seek under %.0f ms: %s\n",
              Name(path).c_str(), how, ms[ms.size() / 2], ms.back(), ms.size(), cpu[cpu.size() / 2], cpu.back(),
              kSeekTargetMs, Verdict(ms.back() < kSeekTargetMs));
  std::fflush(stdout);
}

// Local seeks, paired: one control whose snapshot worker is held back (each
// seek lands where no snapshot is: cold) and one whose worker has been
// through the file (warm) seek in turn to the same 40 random points.
bool SeekCase(const std::string& path) {
  zqplayer::PlayerHost coldHost, warmHost;
  zqplayer::PlayerEngine cold(coldHost), warm(warmHost);
  cold.SetDisplaySize(kAreaW, kAreaH);
  warm.SetDisplaySize(kAreaW, kAreaH);
  cold.HoldSnapshots(true);
  const double w0 = WallMs(), c0 = CpuSeconds();
  if (warm.SetFile(path) != zqplayer::kStateOpen) return false;
  while (!warm.snapshotsComplete() && WallMs() - w0 < 30 * 60 * 1000) plat::Sleep(50);
  const double ready = (WallMs() - w0) / 1000, workerCpu = CpuSeconds() - c0;
  std::printf("seek %s: snapshot worker through %d of %zu pieces in %.1f s (%.1f s CPU): %zu snapshots, %.1f MB\n",
              Name(path).c_str(), warm.snapshots().piecesDone(), warm.index().size() - 1, ready, workerCpu,
              warm.snapshots().count(), warm.snapshots().bytes() / 1e6);
  if (cold.SetFile(path) != zqplayer::kStateOpen) return false;
  std::mt19937 rng(7);
  const int32_t duration = warm.duration();
  std::vector<double> coldMs, coldCpu, warmMs, warmCpu;
  for (int i = 0; i < 40; ++i) {
    const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(duration - 64));
    if (!TimedSeek(cold, path, t, coldMs, coldCpu) || !TimedSeek(warm, path, t, warmMs, warmCpu)) return false;
  }
  const size_t coldSnapshots = cold.snapshots().count();
  cold.Terminator();
  warm.Terminator();
  if (coldSnapshots != 0) {
    std::printf("seek %s: the held worker made %zu snapshots: the cold figures are not cold\n", Name(path).c_str(),
                coldSnapshots);
    return false;
  }
  Report(path, "local, cold: no snapshots", coldMs, coldCpu);
  Report(path, "local, warm: with the snapshots", warmMs, warmCpu);
  return true;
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
  const std::string folder =
      argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "zqp_player_bench").string();
  const std::string only = argc > 3 ? argv[3] : "";  // decodes and seeks of the recordings so named only
  const benchrec::Recordings rec = benchrec::MakeRecordings(folder, 1920, 1080, true);
  if (rec.oneMinute.empty() || rec.sixtyMinutes.empty() || rec.lectureOneMinute.empty()) {
    std::printf("player_bench: no recordings (Xvfb? the test sound server's \"Sine microphone\"?)\n");
    return 1;
  }
  const std::vector<std::string> all = {rec.oneMinute, rec.sixtyMinutes, rec.lectureOneMinute, rec.lectureSixtyMinutes};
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
    for (const std::string& p : {rec.sixtyMinutes, rec.lectureSixtyMinutes})
      if (Name(p).find(only) != std::string::npos) ok = RemoteSeekCase(p) && ok;
  }
  std::printf("load average after: %s\n", Load().c_str());
  return ok ? 0 : 1;
}
