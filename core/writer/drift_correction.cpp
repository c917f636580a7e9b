#include "core/writer/drift_correction.h"

#include <cstring>
#include <vector>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"

namespace {
constexpr uint32_t kGroup = 16;
}

uint32_t DriftCorrector::CorrectedSamples(uint32_t samples, int direction) {
  const uint32_t groups = samples / kGroup;
  if (direction > 0) return samples - groups;
  if (direction < 0) return samples + groups + (samples % kGroup ? 1 : 0);
  return samples;
}

uint32_t DriftCorrector::Correct(const int16_t* in, uint32_t samples, int direction, int16_t* out) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t inGroup = i % kGroup;
    if (direction > 0 && inGroup == kGroup - 1) continue;
    if (direction < 0 && inGroup == 0) out[n++] = in[i];
    out[n++] = in[i];
  }
  return n;
}

bool DriftCorrector::Step(SoundPart& sound, CSyncBuffer& wave, CSyncBuffer& ring) {
  const int direction = sound.driftDirection.load();
  uint8_t* block;
  const uint32_t len = wave.GetBlock(&block);
  if (!block) return false;
  const uint32_t samples = len / 2;
  std::vector<int16_t> in(samples);
  std::memcpy(in.data(), block, samples * 2);
  wave.ReleaseBlock(block);

  std::vector<int16_t> out(CorrectedSamples(samples, direction) + 1);
  const uint32_t outSamples = Correct(in.data(), samples, direction, out.data());
  const uint32_t dlen = samples * 2;
  const int64_t change = int64_t{outSamples} * 2 - dlen;
  if (direction > 0) {
    TraceMessage("Audio drop %d", static_cast<int>(-change));
    sound.audioDropBytes.fetch_add(-change);
  } else if (direction < 0) {
    TraceMessage("Audio dup %d", static_cast<int>(change));
    sound.audioDupBytes.fetch_add(change);
  }
  if (!ring.Write(out.data(), outSamples * 2)) {
    TraceMessage(direction > 0 ? "CSyncBuffer->Write(syncbuf, dlen - i * 2) == 0"
                               : "CSyncBuffer->Write(syncbuf, dlen + i * 2) == 0");
    sound.fault.Note(ENCODER_SOUND_OVERFLOW);
  }
  sound.waveBytesWritten.fetch_add(change);

  correctedBytes_ += dlen;
  if (correctedBytes_ >= kCorrectionBytes) {
    correctedBytes_ = 0;
    sound.driftDirection.store(0);
    TraceMessage("me->bAudioAdjusting = 0");
  }
  return true;
}
