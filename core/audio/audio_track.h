#pragma once
// Audio-only recording into an audio-track file (".zqa"): the 18-byte
// header, AUDIO records at 0, 64, 128 ... ms and the EOF delimiter.  The
// state is process-wide and independent of a screen recording.
#include <cstdint>

#include "plat/base/export.h"

// Creates the file and its encoder: 0, -1 when the file cannot be created,
// -2 when the ring cannot be made.  A track still open is finished first.
// Control thread.
int OpenAudioTrack(const char* path, int32_t kbps);
// Passes captured PCM to the track while it records: 1 stored, 0 not.
// Capture thread.
int WriteTrackPcm(const uint8_t* pcm, int32_t bytes);
// Whether the device callback should pass its blocks on.
bool TrackRecording();
// Writes the delimiter and the final header, closes the file, frees the
// encoder.  Control thread.
void FinishAudioTrack();

extern "C" {
// Start and stop the encode thread: both 1.
BRV_EXPORT int32_t StartRecordAudio();
BRV_EXPORT int32_t StopRecordAudio();
}
