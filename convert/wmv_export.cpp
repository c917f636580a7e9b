// The Windows Media export: the screen picture rebuilt at the recording's
// size, each segment centred in it, with the cursor and the camera area,
// written whenever something visible changed, with the decoded sound.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "convert/export_records.h"
#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/mp4_compose.h"
#include "convert/sound_decoder.h"
#include "convert/wmv_exports.h"
#include "convert/wmv_jobs.h"
#include "convert/wmv_profile.h"
#include "core/core_guard.h"
#include "plat/base/job_position.h"
#include "plat/wmedia/asf_writer.h"

namespace convert {
namespace {

constexpr size_t kMaxPayload = 10u * 1024 * 1024;
constexpr uint32_t kMaxSoundPacket = 64 * 1024;
constexpr uint32_t kMaxCursorRecord = 4 * 1024 * 1024;
constexpr uint32_t kMaxCameraRecord = 614400;
constexpr size_t kSoundBytes = 4096;
// The picture time line of the movie.
constexpr int32_t kFrameMs = 1000 / plat::wmedia::kFramesPerSecond;

plat::JobFamily& gWmvJob = WmvJobs();  // one of the two runs at a time
plat::JobPosition gTime{gWmvJob, "zq2wmv", kJobEnded, kJobFailed};

struct WmvJob {
  std::string source, icons, target;
  int32_t cursorMode = 0;
};

class WmvWorker {
 public:
  explicit WmvWorker(WmvJob job) : job_(std::move(job)) {}
  int32_t Run();

 private:
  int32_t SetUp();
  enum class End { Records, Cut, Damaged, Stop, Fail };
  End ReadRecords();
  bool Emit(int32_t t);

  WmvJob job_;
  zq::StdFile src_;
  int64_t fileSize_ = 0;
  std::unique_ptr<MediaIndex> index_;
  std::unique_ptr<FrameBuffers> bufs_;
  std::unique_ptr<Mp4Composer> comp_;
  SoundDecoder sound_;
  plat::wmedia::AsfWriter writer_;
  PictureFormat format_;
  int64_t lastFrame_ = -1;  // the last picture of the time line written
  bool written_ = false;
  int32_t lastAudio_ = 0;
  int64_t T_ = 0;
  int nextEntry_ = 0;
  bool decoderLoaded_ = false;
};

int32_t WmvWorker::SetUp() {
  src_ = zq::StdFile(job_.source.c_str(), "rb");
  if (!src_) return kJobFailed;
  fileSize_ = zq::FileSize(src_.get());
  index_ = LoadExportIndex(src_.get());
  if (!index_) return kJobFailed;
  const ZQ_Header& h = index_->header();
  const int W = h.width, H = h.height;
  if (W < 2 || H < 2) return kJobFailed;
  int maxW = 0, maxH = 0;
  if (!CheckedMaxPicture(*index_, fileSize_, maxW, maxH)) return kJobFailed;
  const size_t pictureBytes = static_cast<size_t>(maxW) * maxH * 3 + 16;
  bufs_ = std::make_unique<FrameBuffers>(maxW, maxH);
  comp_ = std::make_unique<Mp4Composer>(W, H, pictureBytes, job_.cursorMode == 1);
  comp_->KeepSegmentSize();
  comp_->SetUpCamera(h, GetVideoArea());
  format_ = {h.version, 24, h.width, h.height};
  LoadFrameDecoder();
  decoderLoaded_ = true;
  if (!comp_->LoadDefaultCursor(job_.icons)) {
    DebugLog("load default cursor error");
    return kJobFailed;
  }
  if (!sound_.Load()) return kJobFailed;
  if (!sound_.Open(h.codec.channels, h.codec.sampleRate, h.codec.audioKbps * 1000)) return kJobFailed;
  // The encoder takes even sizes only.
  if (W % 2 || H % 2) return kJobFailed;
  if (!OpenExportWriter(writer_, job_.target, W, H, plat::wmedia::ScreenAudioBitRate(h.codec.audioKbps)))
    return kJobFailed;
  return 0;
}

bool WmvWorker::Emit(int32_t t) {
  // An unchanged picture holds on the time line by itself; the encoder is
  // told it goes on, as it takes the sound only in step with the pictures.
  if (written_ && !comp_->changed) return writer_.HoldPicture(t);
  if (comp_->changed) comp_->Compose();
  comp_->changed = false;
  written_ = true;
  return writer_.WritePicture(t, comp_->encoderPixels());
}

WmvWorker::End WmvWorker::ReadRecords() {
  ExportRecords records(src_.get(), fileSize_, index_->cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> payload;
  zq::RecordInfo info;
  for (;;) {
    if (gWmvJob.run.load() == 0) return End::Stop;
    if (!records.Next(info)) break;
    const uint8_t tag = info.tag;
    const bool visual = tag == FRAME || tag == VIDEO || tag == VIDEX || tag == CURSOR || tag == CURSOR_PIC;
    if (!visual && tag != AUDIO && tag != AUDIO_MEND) continue;
    const int32_t t = info.timeMs;
    const size_t body = r.payloadSize();
    auto readBody = [&](size_t cap) {
      if (body > cap) return false;
      payload.resize(body);
      return r.ReadPayload(payload.data(), body);
    };
    switch (tag) {
      case VIDEO:
      case VIDEX:
        if (!comp_->HasCamera() || (comp_->WaitingForCameraKey() && tag == VIDEX)) break;
        if (readBody(kMaxCameraRecord)) comp_->OnCamera(tag == VIDEO, payload.data(), payload.size());
        break;
      case AUDIO: {
        lastAudio_ = t;
        if (!readBody(kMaxSoundPacket)) break;
        const int n = sound_.Decode(payload.data(), payload.size());
        if (n <= 0) break;
        const size_t keep = std::min<size_t>(static_cast<size_t>(n), kSoundBytes);
        const int16_t* pcm = sound_.pcm() + (static_cast<size_t>(n) - keep) / 2;
        if (!writer_.WriteSound(t, pcm, keep / 2)) return End::Fail;
        break;
      }
      case FRAME: {
        BlockPicture& blk = bufs_->block;
        const size_t n = body - zq::kScreenBlockSize;
        if (!r.ReadPayload(&blk.block, sizeof blk.block) || n == 0 || n > std::max(kMaxPayload, blk.capacity))
          return End::Damaged;
        payload.resize(n);
        if (!r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), n)) return End::Damaged;
        blk.timeMs = static_cast<uint32_t>(t);
        if (nextEntry_ < index_->count() &&
            zq::BlockMatchesIndexEntry(blk.block, static_cast<uint32_t>(t), index_->entries[nextEntry_])) {
          const zqIndex& e = index_->entries[nextEntry_];
          format_ = {format_.version, 24, e.width, e.height};
          comp_->OnKeyPicture(e);
          ++nextEntry_;
        }
        // Blocks are applied to the running picture of the segment, so that
        // difference blocks build on what was shown before them.
        if (TheFrameDecoder().ApplyFrameBlock(format_, format_, bufs_->scratch, bufs_->current, blk,
                                              payload.data(), n, bufs_->yuv))
          comp_->FitPicture(bufs_->current);
        break;
      }
      case CURSOR: {
        CursorPos c;
        if (!r.ReadPayload(&c, sizeof c)) break;
        if (c.x != 0x4000) comp_->OnCursorPosition(c.x, c.y);
        break;
      }
      case CURSOR_PIC:
        if (!readBody(kMaxCursorRecord)) break;
        comp_->OnCursorPicture(payload.data(), payload.size(), t, {src_.get(), r.position(), records.limit()});
        break;
    }
    T_ = std::max<int64_t>(T_, std::max(t, lastAudio_));
    gTime = static_cast<int32_t>(T_);
    // Picture k is the one once the first record at or after k x 50 ms has
    // been read, as the MP4 export and the desktop's picture at a time
    // take it; a record further on covers the pictures it passed.
    const int64_t frame = std::max(t, 0) / kFrameMs;
    if (frame > lastFrame_) {
      if (!Emit(static_cast<int32_t>((lastFrame_ + 1) * kFrameMs))) return End::Fail;
      lastFrame_ = frame;
    }
  }
  switch (records.Ended()) {
    case RecordsEnd::Whole: return End::Records;
    case RecordsEnd::Cut: return End::Cut;
    case RecordsEnd::Damaged: return End::Damaged;
  }
  return End::Records;
}

int32_t WmvWorker::Run() {
  int32_t status = SetUp();
  if (status == 0) {
    const End end = ReadRecords();
    if (end == End::Fail) {
      DebugLog("Windows Media writer: %s", writer_.Error().c_str());
      status = kJobFailed;
    } else if (end == End::Cut || end == End::Damaged) {
      // A movie of part of a recording would pass for the whole of it.
      status = kJobFailed;
    } else {
      // A stopped export keeps the part written so far as a playable file.
      const uint32_t duration = index_->header().durationMs;
      const int64_t endMs = end == End::Records && duration > 0 ? duration : T_ + 50;
      if (!Emit(static_cast<int32_t>((lastFrame_ + 1) * kFrameMs)) || !writer_.Close(endMs)) {
        DebugLog("Windows Media writer: %s", writer_.Error().c_str());
        status = kJobFailed;
      } else {
        status = kJobEnded;
      }
    }
  }
  writer_.Abort();
  src_.Close();
  sound_.Close();
  ResetVideoArea();
  if (decoderLoaded_) FreeFrameDecoder();
  return status;
}

int32_t WorkerMain(const WmvJob& job) {
  return zqcore::NoThrow("zq2wmv", kJobFailed, [&] { return WmvWorker(job).Run(); });
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t Zq2WMV(const char* source, const char* iconsFolder, const char* target, int32_t cursorMode) {
  return zqcore::NoThrow("zq2wmv", 0, [&] {
    const bool started = gTime.Start(
        [&]() -> plat::JobPosition::Body {
          if (!source || !iconsFolder || !target) return {};
          return [job = WmvJob{source, iconsFolder, target, cursorMode}] { return WorkerMain(job); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

extern "C" int32_t Zq2WMVTime() { return gTime.Read(); }

extern "C" int32_t StopZq2WMV() {
  gWmvJob.Stop();
  return 1;
}
