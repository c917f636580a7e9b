#include "audio_callback.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/audio/audio_level.h"
#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"

namespace {

std::atomic<TickClock> g_clock{nullptr};

constexpr uint32_t kBlock = 4096;

// The drift log is only appended to; a failure to write it changes nothing.
void AppendDriftLog(const RecorderContext& me, const char* fmt, int32_t runMs, int64_t delta, int64_t bytes) {
  const std::string path = plat::PathJoin(me.writer.folderPath, "AudioCBError.txt");
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  std::fprintf(f, fmt, runMs, static_cast<int>((delta / int64_t{kBlock}) * 64), static_cast<int>(bytes));
  std::fclose(f);
}

int64_t Delta(const RecorderContext& me, int32_t bytes, int32_t* runMsOut) {
  const int32_t runMs = RecordingMediaTimeMs(me.writer) - static_cast<int32_t>(me.writer.startTimeMs);
  if (runMsOut) *runMsOut = runMs;
  return me.sound.waveBytesWritten.load() + bytes - int64_t{runMs} * audiodrift::kBytesPerMs;
}

}  // namespace

void SetAudioClock(TickClock clock) { g_clock = clock; }

uint32_t AudioClockNow() {
  const TickClock c = g_clock.load();
  return c ? c() : plat::GetTickCount();
}

int32_t RecordingMediaTimeMs(const WriterPart& times) {
  const uint32_t elapsed = AudioClockNow() - times.startTick;
  return static_cast<int32_t>(elapsed) - times.timeOffsetMs.load();
}

int OnAudioCB(const uint8_t* pcm, int32_t bytes, void* context) {
  auto* me = static_cast<RecorderContext*>(context);
  if (!me || !pcm || bytes <= 0) return 0;
  RecorderGlobals& g = TheRecorderGlobals();
  g.audioDeliveredBytes += bytes;
  if (!me->run.started || me->run.paused || !me->sound.kWave) return 0;

  bool checked = false;
  if (g.driftCorrectionEnabled && !g.audioAdjusting) {
    checked = true;
    int32_t runMs = 0;
    const int64_t delta = Delta(*me, bytes, &runMs);
    if (delta < -audiodrift::kInsertOrDrop) {
      static const uint8_t kSilence[kBlock] = {};
      int64_t inserted = 0;
      for (int64_t n = -delta / kBlock; n > 0; --n) {
        if (!me->sound.kWave->Write(kSilence, kBlock)) {
          TraceMessage("me->kWave->Write(WAVE_UNIT_SIZE) < WAVE_UNIT_SIZE");
          me->sound.fault.Note(ENCODER_SOUND_OVERFLOW);
          break;
        }
        inserted += kBlock;
      }
      me->sound.waveBytesWritten += inserted;
      me->sound.audioDupBytes += inserted;
      AppendDriftLog(*me, "OnAudioCB error at %d ms, delta %d, dup %d bytes \n", runMs, delta, inserted);
    } else if (delta > audiodrift::kInsertOrDrop) {
      AppendDriftLog(*me, "OnAudioCB error at %d ms, delta %d, drop %d bytes \n", runMs, delta, bytes);
      me->sound.audioDropBytes += bytes;
      return 0;
    } else if (std::llabs(delta) > audiodrift::kCorrect) {
      g.audioAdjusting = 1;
      me->sound.driftDirection = delta > 0 ? 1 : -1;
    }
  }
  if (!checked && g.audioAdjusting && me->sound.driftDirection == 0) {
    // The loop finished a correction: another one, or done.
    const int64_t delta = Delta(*me, bytes, nullptr);
    if (std::llabs(delta) > audiodrift::kCorrectAgain)
      me->sound.driftDirection = delta > 0 ? 1 : -1;
    else
      g.audioAdjusting = 0;
  }

  if (me->sound.kWave->Write(pcm, static_cast<uint32_t>(bytes))) {
    me->sound.waveBytesWritten += bytes;
    g.audioWrittenBytes += bytes;
  } else {
    TraceMessage("me->kWave->Write(n) < n");
    me->sound.fault.Note(ENCODER_SOUND_OVERFLOW);
  }

  if (me->sound.volumeMeterWindow > 0) {
    if (me->sound.levelByteCounter.fetch_add(bytes) + bytes >= audiodrift::kLevelBytes) {
      me->sound.levelByteCounter = 0;
      plat::PostMessage(static_cast<plat::WindowId>(me->sound.volumeMeterWindow), AudioLevelMessage,
                        LevelOfPeak(BlockPeak(pcm, bytes)), 0);
    }
  }
  return 0;
}

int SystemSoundCB(const uint8_t* pcm, int32_t bytes, void* context) {
  auto* me = static_cast<RecorderContext*>(context);
  if (!me || !pcm || bytes <= 0) return 0;
  if (CSyncBuffer* ring = me->sound.kSysWave.get()) ring->Write(pcm, static_cast<uint32_t>(bytes));
  return 0;
}
