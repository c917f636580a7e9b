#pragma once
// The recording's sound callbacks.  The microphone callback keeps the amount
// of sound in step with the recording's clock (inserting silence, dropping a
// block, or asking the recording loop for a correction) and reports the
// input level; the system-sound callback only queues.
#include <cstdint>

#include "core/audio/capture_media.h"

struct RecorderContext;
struct WriterPart;

// Microphone blocks (context: the RecorderContext).  A full ring notes
// error 4 in the sound part.  Capture thread.
int OnAudioCB(const uint8_t* pcm, int32_t bytes, void* context);
// System-sound blocks (context: the RecorderContext).  Component thread.
int SystemSoundCB(const uint8_t* pcm, int32_t bytes, void* context);

// The tick clock the sound path reads; null restores plat::GetTickCount.
void SetAudioClock(TickClock clock);
uint32_t AudioClockNow();

// Media time of the recording now: elapsed since EncoderInitDevice minus
// the paused spans.
int32_t RecordingMediaTimeMs(const WriterPart& times);

// Byte thresholds of the drift rules (64 bytes of PCM per ms).
namespace audiodrift {
inline constexpr int64_t kBytesPerMs = 64;
inline constexpr int64_t kInsertOrDrop = 128000;  // 2 s
inline constexpr int64_t kCorrect = 64000;        // 1 s
inline constexpr int64_t kCorrectAgain = 12800;   // 200 ms
inline constexpr int32_t kLevelBytes = 16384;
}  // namespace audiodrift
