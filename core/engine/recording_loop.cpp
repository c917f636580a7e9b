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
  const CaptureRect& cr = ctx.screen.captureRect;
  if (cr.left || cr.top || cr.right || cr.bottom) return {cr.left, cr.top, cr.right, cr.bottom};
  plat::screen::Monitor mon;
  if (source) mon = plat::screen::MonitorOfRect(source->Monitors(), 0, 0, 1, 1);
  return {mon.x, mon.y, mon.x + ctx.screen.width - 1, mon.y + ctx.screen.height - 1};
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
    const int n = EncodeArrived(wts);
    // The grab thread's: what the encoder and the parts noted becomes the
    // recorder's code.
    if (encoder_)
      if (const int code = encoder_->faults().Take()) SetErrorCode(code);
    RaisePartFaults(ctx_);
    return n;
  }

 private:
  int EncodeArrived(uint32_t& wts) {
    if (!encoder_ || !ctx_.sound.kWave) return 0;
    CSyncBuffer& wave = *ctx_.sound.kWave;
    CSyncBuffer* sys = ctx_.sound.kSysWave.get();
    if (!ring_) return encoder_->Encode(wave, wts, sys);
    if (ctx_.sound.driftDirection.load() != 0) {
      corrector_.Step(ctx_.sound, wave, *ring_);
    } else if (ring_->ReadableBytes() > 0) {
      uint8_t* block;
      while (wave.GetBlock(&block) == syncblocks::kPcmBlock && block) {
        if (!ring_->Write(block, syncblocks::kPcmBlock)) break;
        wave.ReleaseBlock(block);
      }
    }
    if (ring_->ReadableBytes() > 0) {
      const int n = encoder_->Encode(*ring_, wts, sys);
      // Both ends of the ring are this thread's.
      ring_->MoveToFront();
      return n;
    }
    return encoder_->Encode(wave, wts, sys);
  }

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

  ctx.cursor.cursorPictures = std::make_unique<CursorPicturePool>();
  SoundPath sound(ctx, env.encoder);
  ctx.cursor.kCursor = std::make_unique<CCursorStreamBuffer>(streamcap::kCursor);
  if (!ctx.cursor.kCursor->InitInstance()) {
    TraceMessage("kCursor->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.cursor.kCursor.reset();
  }
  std::unique_ptr<CursorTrack> cursor;
  if (ctx.cursor.kCursor && env.cursorSource)
    cursor = std::make_unique<CursorTrack>(*ctx.cursor.kCursor, *ctx.cursor.cursorPictures,
                                           AreaOf(ctx, env.cursorSource), &SetErrorCode);

  DiscardSink discard;
  RecordSink& sink = ctx.writer.fileStore ? static_cast<RecordSink&>(*ctx.writer.fileStore) : discard;
  MuxQueues queues;
  queues.audio = env.encoder ? env.encoder->stream() : nullptr;
  queues.screen = ctx.screen.kScreen.get();
  queues.cursor = ctx.cursor.kCursor.get();
  queues.video = ctx.camera.kVideo.get();
  RecordMultiplexer mux(ctx, queues, sink);

  if (ctx.run.hStartedEvent) ctx.run.hStartedEvent->Set();
  ctx.camera.dropCameraDeltas = 0;

  uint32_t wts = ctx.writer.startTimeMs;
  bool firstPass = true;
  uint32_t lastFlush = env.elapsedMs();
  auto mediaTime = [&] {
    return static_cast<int32_t>(env.elapsedMs()) - ctx.writer.timeOffsetMs.load();
  };
  auto sample = [&](int32_t t) {
    if (!cursor) return;
    plat::screen::CursorImage image;
    cursor->Sample(t, env.cursorSource->CursorShape(image) ? &image : nullptr);
  };
  // The cursor is asked for before a pass sleeps and taken after it, at the
  // time it was asked: the answer comes while the loop sleeps, so the loop
  // need not wait for it.
  bool asked = false;
  int32_t askedAt = 0;
  auto takeAsked = [&] {
    if (!asked) return false;
    asked = false;
    sample(askedAt);
    return true;
  };

  while (ctx.run.started.load()) {
    const uint32_t passStart = env.elapsedMs();
    // Nothing would reach the file any more: the recording ends here as at
    // a stop, so that what came before is kept, and says why.
    if (env.devices && ctx.run.deviceMode.load() > 0 && env.devices->Lost(tm.deviceStallMs)) {
      TraceMessage("capture device lost at %d ms", mediaTime());
      SetErrorCode(ENCODER_DEVICE_LOST);
      ctx.run.started = 0;
      break;
    }
    if (ctx.run.paused.load()) {
      takeAsked();
      plat::Sleep(tm.pausePassMs);
      continue;
    }
    if (!takeAsked()) sample(firstPass ? static_cast<int32_t>(ctx.writer.startTimeMs) : mediaTime());
    firstPass = false;
    if (sound.Encode(wts) > 0) {
      const int32_t limit = std::min(ctx.screen.newestFrameTimeMs.load(),
                                     static_cast<int32_t>(wts) - tm.fileLagMs);
      if (mux.ats() < limit) {
        const MuxResult r = mux.Run(limit);
        if (r.lag)
          TraceMessage("note: ats=%d wts=%d fts=%d", mux.ats(), static_cast<int>(wts),
                       ctx.screen.newestFrameTimeMs.load());
      }
    }
    if (ctx.writer.fileStore && env.elapsedMs() - lastFlush >= tm.recordFlushMs) {
      ctx.writer.fileStore->FlushRecords();
      lastFlush = env.elapsedMs();
    }
    const uint32_t spent = env.elapsedMs() - passStart;
    if (cursor) {
      askedAt = mediaTime();
      asked = true;
      env.cursorSource->AskCursorShape();
    }
    plat::Sleep(spent < tm.passMs ? tm.passMs - spent : 1);
  }
  takeAsked();

  TraceMessage("before earClose");
  const uint32_t closeStart = env.elapsedMs();
  if (env.devices) env.devices->Close();
  TraceMessage("after earClose");
  const uint32_t closeTook = env.elapsedMs() - closeStart;
  while (sound.Encode(wts) > 0) {
  }
  const uint32_t screenStart = env.elapsedMs();
  for (uint32_t i = 0; i < tm.screenEndPolls && ctx.screen.screenThreadAlive.load(); ++i)
    plat::Sleep(tm.screenEndPollMs);
  const uint32_t screenTook = env.elapsedMs() - screenStart;
  const int32_t soundEnd = static_cast<int32_t>(wts);
  const int32_t pictureLimit =
      std::max(ctx.screen.lastKeyTimeWritten.load(), soundEnd - std::max(ctx.sound.stopTrimMs, 0));
  mux.Run(soundEnd, pictureLimit);

  ctx.writer.startTimeMs = static_cast<uint32_t>(mux.ats());
  ctx.writer.header.durationMs = static_cast<uint32_t>(mux.ats());
  if (ctx.writer.fileStore) ctx.writer.fileStore->Close();
  RaisePartFaults(ctx);
  ctx.cursor.kCursor.reset();
  ctx.cursor.cursorPictures.reset();
  TraceMessage("~doGrab c_FrameInterval=%d t1=%d t2=%d t3=%d t4=%d, earClose take %d, PageThread take %d",
               ctx.screen.frameInterval.load(), static_cast<int>(loopStart), 0, 0, 0,
               static_cast<int>(closeTook), static_cast<int>(screenTook));
}
