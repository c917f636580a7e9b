#include "advedit/adv_exports.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "advedit/adv_save.h"
#include "advedit/adv_trace.h"
#include "advedit/audio_reencode.h"
#include "advedit/wave_sampling.h"
#include "core/format/header_index.h"
#include "plat/base/job_family.h"
#include "plat/base/job_progress.h"

namespace advedit {
namespace {

std::atomic<int16_t> g_bitrate{0};

// Each family is destroyed before the progress its job writes, so a job
// still running at exit ends before its words go.
struct JobState {
  plat::JobProgress saveProgress;
  plat::JobFamily saves{"adv save"};
  plat::JobProgress importProgress;
  plat::JobFamily imports{"adv import"};
  std::atomic<int32_t> reencodeState{0};
  plat::JobFamily reencodes{"adv reencode"};
  std::atomic<int32_t> waveProgress{0};
  plat::JobFamily waves{"adv waves"};
};
JobState& State() {
  static JobState s;
  return s;
}
plat::JobProgress& g_saveProgress = State().saveProgress;
plat::JobFamily& g_saves = State().saves;
plat::JobProgress& g_importProgress = State().importProgress;
plat::JobFamily& g_imports = State().imports;
std::atomic<int32_t>& g_reencodeState = State().reencodeState;
plat::JobFamily& g_reencodes = State().reencodes;
std::atomic<int32_t>& g_waveProgress = State().waveProgress;
plat::JobFamily& g_waves = State().waves;

// A path argument that fits the library's path buffers.
bool TakePath(const char* p, std::string& out) {
  if (!p) return false;
  const size_t n = strnlen(p, kMaxPath + 1);
  if (n > kMaxPath) return false;
  out.assign(p, n);
  return true;
}

bool ReadTrackHeader(const char* path, AudioTrackHeader& h) {
  std::string p;
  if (!TakePath(path, p)) return false;
  zq::StdFile f(p.c_str(), "rb");
  return f && zq::ReadExact(f.get(), &h, sizeof h);
}

}  // namespace

int16_t AudioBitrate() { return g_bitrate.load(); }
void SetAudioBitrateSetting(int16_t kbps) { g_bitrate.store(kbps); }
plat::JobProgress& ImportProgress() { return g_importProgress; }
plat::JobFamily& ImportJobs() { return g_imports; }

}  // namespace advedit

using namespace advedit;

extern "C" {

int32_t zqAdvSave(const char* projectDir, const char* sources, int32_t nSources,
                  const AudioSegRecord* audioSegs, int32_t nAudioSegs,
                  const FrameSegRecord* frameSegs, int32_t nFrameSegs) {
  std::string dir;
  std::vector<std::string> list;
  const bool ok = TakePath(projectDir, dir) && SplitSourceList(sources, nSources, list) &&
                  nAudioSegs >= 0 && nFrameSegs > 0 && (audioSegs || nAudioSegs == 0) && frameSegs;
  if (!ok) {
    if (!g_saves.Running()) g_saveProgress.Fail();
    return 0;
  }
  std::vector<AudioSegRecord> audio(audioSegs, audioSegs + nAudioSegs);
  std::vector<FrameSegRecord> frames(frameSegs, frameSegs + nFrameSegs);
  const bool started = g_saves.Start(
      [] { g_saveProgress.Start({45, 50, 5}); },
      [dir = std::move(dir), list = std::move(list), audio = std::move(audio),
       frames = std::move(frames)] {
        const bool done = RunAdvSave(g_saveProgress, dir, list, audio, frames);
        g_saves.Finish([done] {
          if (!done) {
            g_saveProgress.Fail();
            return;
          }
          g_saveProgress.SetPhase(2, 100);
          g_saveProgress.Finish();
        });
      },
      [] { g_saveProgress.Fail(); });
  return started ? 1 : 0;
}

int32_t zqGetSavePercent() {
  const int32_t v = g_saveProgress.Read();
  return v <= 0 && g_saveProgress.Count() <= 0 ? -1 : v;
}

int32_t GetImportProgress() {
  const int32_t n = g_importProgress.Count();
  if (n <= 0) return n == -2 ? -2 : -1;
  return g_importProgress.Read();
}

int32_t zqAudioReEncode(const char* source, const char* destination, int32_t kbps) {
  std::string src, dst;
  if (!TakePath(source, src) || !TakePath(destination, dst)) {
    if (!g_reencodes.Running()) g_reencodeState.store(kReEncodeFailed);
    return 0;
  }
  const auto rate = static_cast<int16_t>(kbps & 0xFFFF);
  const bool started = g_reencodes.Start(
      [rate] {
        g_reencodeState.store(0);
        SetAudioBitrateSetting(rate);
      },
      [src = std::move(src), dst = std::move(dst), rate] {
        const bool done = RunAudioReEncode(src, dst, rate, g_reencodeState);
        g_reencodes.Finish([done] { g_reencodeState.store(done ? kReEncodeDone : kReEncodeFailed); });
      },
      [] { g_reencodeState.store(kReEncodeFailed); });
  return started ? 1 : 0;
}

int32_t zqGetAudioReEncodeState() { return g_reencodeState.load(); }

int32_t zqSetAudioBitrate(int32_t kbps) {
  SetAudioBitrateSetting(static_cast<int16_t>(kbps & 0xFFFF));
  return 1;
}

int32_t zqWaveSampling(const char* path, int16_t* samples, int32_t startMs, int32_t endMs,
                       int32_t count, int32_t useIndex) {
  std::string p;
  if (!TakePath(path, p) || !samples) {
    if (!g_waves.Running()) g_waveProgress.store(-1);
    return 0;
  }
  const bool started = g_waves.Start(
      [] { g_waveProgress.store(0); },
      [p = std::move(p), samples, startMs, endMs, count, useIndex] {
        const bool done = RunWaveSampling(p, samples, startMs, endMs, count, useIndex != 0,
                                          g_waveProgress);
        g_waves.Finish([done] { g_waveProgress.store(done ? 100 : -1); });
      },
      [] { g_waveProgress.store(-1); });
  return started ? 1 : 0;
}

int32_t zqGetWaveSamplingProgress() { return g_waveProgress.load(); }

int32_t zqaGetDuration(const char* path) {
  AudioTrackHeader h;
  return ReadTrackHeader(path, h) ? static_cast<int32_t>(h.durationMs) : 0;
}

int32_t zqaVideoExists(const char* path) {
  AudioTrackHeader h;
  if (!ReadTrackHeader(path, h)) return -1;
  return h.pictureWidth != 0 && h.pictureHeight != 0 ? 1 : 0;
}

}
