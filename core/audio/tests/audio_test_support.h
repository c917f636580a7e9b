#pragma once
// Shared pieces of the sound-path tests: an injectable clock, a recording
// context with its microphone ring, and PCM blocks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/audio/audio_callback.h"
#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"

namespace audiotest {

inline uint32_t g_now = 0;
inline uint32_t Now() { return g_now; }

// A started recording whose media time is what g_now says.
struct Recording {
  std::unique_ptr<RecorderContext> ctx = std::make_unique<RecorderContext>();
  explicit Recording(const std::string& folder) {
    ctx->writer.folderPath = folder;
    ctx->sound.kWave = std::make_unique<CSyncBuffer>(4096, 1600);
    ctx->sound.kWave->InitInstance();
    ctx->writer.startTick = 100000;
    ctx->run.started = 1;
    g_now = ctx->writer.startTick;
    SetAudioClock(&Now);
    TheRecorderGlobals().driftCorrectionEnabled = 1;
    TheRecorderGlobals().audioAdjusting = 0;
    SetErrorCode(0);
  }
  ~Recording() { SetAudioClock(nullptr); }
  void AtMediaMs(int32_t ms) { g_now = ctx->writer.startTick + ctx->writer.timeOffsetMs + ms; }
  uint32_t BlocksInWave() const { return ctx->sound.kWave->ReadableBytes() / 4096; }
};

inline std::vector<uint8_t> Block(int16_t value = 0, uint32_t bytes = 4096) {
  std::vector<uint8_t> b(bytes);
  for (uint32_t i = 0; i + 1 < bytes; i += 2) std::memcpy(&b[i], &value, 2);
  return b;
}

inline int16_t SampleAt(const std::vector<uint8_t>& b, size_t i) {
  int16_t s;
  std::memcpy(&s, &b[i * 2], 2);
  return s;
}

}  // namespace audiotest
