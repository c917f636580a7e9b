#include "core/engine/recording_loop.h"

#include <algorithm>
#include <memory>

#include "core/audio/vorbis_coder.h"
#include "core/core_trace.h"
#include "core/engine/capture_devices.h"
#include "core/engine/cursor_track.h"
#include "core/engine/engine_timings.h"
#include "core/engine/recorder_context.h"
#include "core/writer/drift_correction.h"
#include "core/writer/file_store.h"
#include "core/writer/record_multiplexer.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/ticks.h"

namespace {

// Takes the records of a writer that could not be made, so that the
// multiplexer still drains its queues.
class DiscardSink : public RecordSink {
 public:
  int Write(const void*, uint32_t length) override { return static_cast<int>(length); }
  int PageSwitch(uint32_t, uint32_t, bool) override { return 0; }
  void AddIndexEntry(const zqIndex&) override {}
  void AddAttributes(uint16_t) override {}
};

CursorTrack::Area AreaOf(const RecorderContext& ctx, plat::screen::ScreenSource* source) {
  const CaptureRect& cr = ctx.captureRect;
  if (cr.left || cr.top || cr.right || cr.bottom) return {cr.left, cr.top, cr.right, cr.bottom};
  plat::screen::Monitor mon;
  if (source) mon = plat::screen::MonitorOfRect(source->Monitors(), 0, 0, 1, 1);
  return {mon.x, mon.y, mon.x + ctx.width - 1, mon.y + ctx.height - 1};
}

// The sound of one pass.  Once a correction has left the correction ring
// holding part of a block, every later block goes through the ring too, so
// that no sound is reordered.
class SoundPath {
 public:
  SoundPath(RecorderContext& ctx, VorbisCOder* encoder) : ctx_(ctx), encoder_(encoder) {
    ring_ = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kCorrection);
    if (!ring_->InitInstance()) {
      TraceMessage("CSyncBuffer->InitInstance() failed!");
      SetErrorCode(ENCODER_INIT_FAILED);
      ring_.reset();
    }
  }

  // Encodes what has arrived; the number of blocks encoded.
  int Encode(uint32_t& wts) {
    if (!encoder_ || !ctx_.kWave) return 0;
    CSyncBuffer& wave = *ctx_.kWave;
    CSyncBuffer* sys = ctx_.kSysWave.get();
    if (!ring_) return encoder_->Encode(wave, wts, sys);
    if (ctx_.driftDirection.load() != 0) {
      corrector_.Step(ctx_, wave, *ring_);
    } else if (ring_->ReadableBytes() > 0) {
      uint8_t* block;
      while (wave.GetBlock(&block) == syncblocks::kPcmBlock && block) {
        if (!ring_->Write(block, syncblocks::kPcmBlock)) break;
        wave.ReleaseBlock(block);
      }
    }
    if (ring_->ReadableBytes() > 0) return encoder_->Encode(*ring_, wts, sys);
    return encoder_->Encode(wave, wts, sys);
  }

 private:
  RecorderContext& ctx_;
  VorbisCOder* encoder_;
  std::unique_ptr<CSyncBuffer> ring_;
  DriftCorrector corrector_;
};

}  // namespace

void RunRecordingLoop(const RecordingLoopEnv& env) {
  RecorderContext& ctx = *env.ctx;
  const EngineTimings& tm = *env.timings;
  const uint32_t loopStart = env.elapsedMs();

  ctx.cursorPictures = std::make_unique<CursorPicturePool>();
  SoundPath sound(ctx, env.encoder);
  ctx.kCursor = std::make_unique<CCursorStreamBuffer>(streamcap::kCursor);
  if (!ctx.kCursor->InitInstance()) {
    TraceMessage("kCursor->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.kCursor.reset();
  }
  std::unique_ptr<CursorTrack> cursor;
  if (ctx.kCursor && env.cursorSource)
    cursor = std::make_unique<CursorTrack>(*ctx.kCursor, *ctx.cursorPictures,
                                           AreaOf(ctx, env.cursorSource), &SetErrorCode);

  DiscardSink discard;
  RecordSink& sink = ctx.fileStore ? static_cast<RecordSink&>(*ctx.fileStore) : discard;
  MuxQueues queues;
  queues.audio = env.encoder ? env.encoder->stream() : nullptr;
  queues.screen = ctx.kScreen.get();
  queues.cursor = ctx.kCursor.get();
  queues.video = ctx.kVideo.get();
  RecordMultiplexer mux(ctx, queues, sink);

  if (ctx.hStartedEvent) ctx.hStartedEvent->Set();
  ctx.dropCameraDeltas = 0;

  uint32_t wts = ctx.startTimeMs;
  bool firstPass = true;
  uint32_t lastFlush = env.elapsedMs();
  auto mediaTime = [&] {
    return static_cast<int32_t>(env.elapsedMs()) - ctx.timeOffsetMs.load();
  };
  auto sample = [&](int32_t t) {
    if (!cursor) return;
    plat::screen::CursorImage image;
    cursor->Sample(t, env.cursorSource->CursorShape(image) ? &image : nullptr);
  };

  while (ctx.started.load()) {
    const uint32_t passStart = env.elapsedMs();
    // Nothing would reach the file any more: the recording ends here as at
    // a stop, so that what came before is kept, and says why.
    if (env.devices && ctx.deviceMode.load() > 0 && env.devices->Lost(tm.deviceStallMs)) {
      TraceMessage("capture device lost at %d ms", mediaTime());
      SetErrorCode(ENCODER_DEVICE_LOST);
      ctx.started = 0;
      break;
    }
    if (ctx.paused.load()) {
      plat::Sleep(tm.pausePassMs);
      continue;
    }
    sample(firstPass ? static_cast<int32_t>(ctx.startTimeMs) : mediaTime());
    firstPass = false;
    if (sound.Encode(wts) > 0) {
      const int32_t limit = std::min(ctx.newestFrameTimeMs.load(),
                                     static_cast<int32_t>(wts) - tm.fileLagMs);
      if (mux.ats() < limit) {
        const MuxResult r = mux.Run(limit);
        if (r.lag)
          TraceMessage("note: ats=%d wts=%d fts=%d", mux.ats(), static_cast<int>(wts),
                       ctx.newestFrameTimeMs.load());
      }
    }
    if (ctx.fileStore && env.elapsedMs() - lastFlush >= tm.recordFlushMs) {
      ctx.fileStore->FlushRecords();
      lastFlush = env.elapsedMs();
    }
    const uint32_t spent = env.elapsedMs() - passStart;
    plat::Sleep(spent < tm.passMs ? tm.passMs - spent : 1);
  }

  TraceMessage("before earClose");
  const uint32_t closeStart = env.elapsedMs();
  if (env.devices) env.devices->Close();
  TraceMessage("after earClose");
  const uint32_t closeTook = env.elapsedMs() - closeStart;
  while (sound.Encode(wts) > 0) {
  }
  const uint32_t screenStart = env.elapsedMs();
  for (uint32_t i = 0; i < tm.screenEndPolls && ctx.screenThreadAlive.load(); ++i)
    plat::Sleep(tm.screenEndPollMs);
  const uint32_t screenTook = env.elapsedMs() - screenStart;
  const int32_t soundEnd = static_cast<int32_t>(wts);
  const int32_t pictureLimit =
      std::max(ctx.lastKeyTimeWritten.load(), soundEnd - std::max(ctx.stopTrimMs, 0));
  mux.Run(soundEnd, pictureLimit);

  ctx.startTimeMs = static_cast<uint32_t>(mux.ats());
  ctx.header.durationMs = static_cast<uint32_t>(mux.ats());
  if (ctx.fileStore) ctx.fileStore->Close();
  ctx.kCursor.reset();
  ctx.cursorPictures.reset();
  TraceMessage("~doGrab c_FrameInterval=%d t1=%d t2=%d t3=%d t4=%d, earClose take %d, PageThread take %d",
               ctx.frameInterval.load(), static_cast<int>(loopStart), 0, 0, 0,
               static_cast<int>(closeTook), static_cast<int>(screenTook));
}
