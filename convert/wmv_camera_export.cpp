// The camera track alone as a Windows Media movie, with a silent sound
// track that keeps the time line of the recording's sound.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "convert/export_records.h"
#include "convert/media_index.h"
#include "convert/wmv_exports.h"
#include "convert/wmv_jobs.h"
#include "convert/wmv_profile.h"
#include "core/core_guard.h"
#include "core/devices/xvid_decoder.h"
#include "plat/base/job_position.h"
#include "plat/wmedia/asf_writer.h"

namespace convert {
namespace {

constexpr uint32_t kMaxCameraRecord = 614400;
// The least the sound encoder takes at 32000 Hz mono (the silent track needs no more).
constexpr int kCameraAudioBitRate = 24000;
constexpr size_t kSilentSamples = 2048;  // one AUDIO record

plat::JobFamily& gWmvJob = WmvJobs();  // one of the two runs at a time
plat::JobPosition gTime{gWmvJob, "zqvideo2wmv", kJobEnded, kJobFailed};

struct CameraJob {
  std::string source, target;
};

void TrackSize(int code, int& w, int& h) {
  if (code >= 4) w = 320, h = 240;
  else if (code >= 2) w = 240, h = 180;
  else if (code == 1) w = 160, h = 120;
  else w = h = 0;
}

int32_t RunCamera(const CameraJob& job) {
  CXvidDecoder xvid;
  const bool haveDecoder = xvid.Initialize() == 1;
  zq::StdFile src(job.source.c_str(), "rb");
  if (!src) return kJobFailed;
  const int64_t fileSize = zq::FileSize(src.get());
  auto index = LoadExportIndex(src.get());
  if (!index) return kJobFailed;
  int W, H;
  TrackSize(index->header().attributes & zq::kAttrCameraMask, W, H);
  if (W == 0) {
    DebugLog("No video in this file: %s", job.source.c_str());
    return kJobFailed;
  }
  plat::wmedia::AsfWriter writer;
  if (!OpenExportWriter(writer, job.target, W, H, kCameraAudioBitRate)) return kJobFailed;
  const size_t pictureBytes = static_cast<size_t>(W) * H * 3;
  std::vector<uint8_t> out(pictureBytes, 0), decoded(kMaxCameraRecord), tmp(kMaxCameraRecord), payload;
  int32_t lastAudio = 0, lastWritten = 0, position = 0;
  bool waiting = false;
  int nextEntry = 0;
  auto fail = [&] {
    DebugLog("Windows Media writer: %s", writer.Error().c_str());
    return kJobFailed;
  };

  ExportRecords records(src.get(), fileSize, index->cut);
  zq::RecordReader& r = records.reader();
  zq::RecordInfo info;
  bool unreadable = false;  // a FRAME record that ends the walk
  while (gWmvJob.run.load() != 0 && records.Next(info)) {
    const uint8_t tag = info.tag;
    const bool timed = tag == FRAME || tag == AUDIO || tag == VIDEO || tag == VIDEX || tag == CURSOR ||
                       tag == CURSOR_PIC;
    if (!timed) continue;
    const int32_t t = info.timeMs;
    const size_t body = r.payloadSize();
    position = std::max({position, t, lastAudio});
    gTime = position;
    if (tag == AUDIO) {
      lastAudio = t;
      if (!writer.WriteSilence(t, kSilentSamples)) return fail();
      if (t - lastWritten >= 1000) {
        if (!writer.WritePicture(t, out.data())) return fail();
        lastWritten = t;
      }
    } else if (tag == FRAME) {
      ScreenBlock b;
      if (!r.ReadPayload(&b, sizeof b)) {
        unreadable = true;
        break;
      }
      if (nextEntry < index->count() &&
          zq::BlockMatchesIndexEntry(b, static_cast<uint32_t>(t), index->entries[nextEntry])) {
        // A segment recorded without camera shows black.
        if ((index->entries[nextEntry].cameraFlags & zq::kIndexCameraMask) == 0) {
          std::fill(out.begin(), out.end(), 0);
          if (!writer.WritePicture(t, out.data())) return fail();
          lastWritten = t;
        }
        waiting = true;
        ++nextEntry;
      }
    } else if ((tag == VIDEO || tag == VIDEX) && haveDecoder) {
      if (tag == VIDEX && waiting) continue;
      waiting = false;
      if (body < 2 || body > kMaxCameraRecord) continue;
      payload.resize(body);
      if (!r.ReadPayload(payload.data(), body)) {
        unreadable = true;
        break;
      }
      const int n = xvid.DecodeBgr(payload.data(), static_cast<int>(body), decoded.data(), decoded.size(), tmp.data());
      if (n <= 0) continue;
      const int dw = xvid.width(), dh = xvid.height();
      if (dw == W && dh == H) {
        std::memcpy(out.data(), decoded.data(), pictureBytes);
      } else {
        // Another size is centred on black; a larger one is cut to the track.
        std::fill(out.begin(), out.end(), 0);
        const int cw = std::min(dw, W), ch = std::min(dh, H);
        const int sx = (dw - cw) / 2, sy = (dh - ch) / 2, ox = (W - cw) / 2, oy = (H - ch) / 2;
        for (int y = 0; y < ch; ++y)
          std::memcpy(&out[(static_cast<size_t>(oy + y) * W + ox) * 3],
                      &decoded[(static_cast<size_t>(sy + y) * dw + sx) * 3], static_cast<size_t>(cw) * 3);
      }
      if (!writer.WritePicture(t, out.data())) return fail();
      lastWritten = t;
    }
  }
  const bool stopped = gWmvJob.run.load() == 0;
  // A movie of part of a recording would pass for the whole of it: the
  // writer goes without its file.
  if (!stopped && (unreadable || records.Ended() != RecordsEnd::Whole)) return kJobFailed;
  const uint32_t duration = index->header().durationMs;
  const int64_t endMs = !stopped && duration > 0 ? duration : position + 50;
  if (!writer.WritePicture(lastWritten, out.data()) || !writer.Close(endMs)) return fail();
  return kJobEnded;
}

int32_t WorkerMain(const CameraJob& job) {
  return zqcore::NoThrow("zqvideo2wmv", kJobFailed, [&] { return RunCamera(job); });
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t ZqVideo2WMV(const char* source, const char* target) {
  return zqcore::NoThrow("zqvideo2wmv", 0, [&] {
    const bool started = gTime.Start(
        [&]() -> plat::JobPosition::Body {
          if (!source || !target) return {};
          return [job = CameraJob{source, target}] { return WorkerMain(job); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

extern "C" int32_t ZqVideo2WMVTime() { return gTime.Read(); }

extern "C" int32_t StopZqVideo2WMV() {
  gWmvJob.Stop();
  return 1;
}
