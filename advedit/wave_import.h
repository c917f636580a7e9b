#pragma once
// WAV import into an audio-track file: the samples are brought to 16-bit
// PCM at 32000 Hz in an intermediate ".wa2" file, then coded as mono AUDIO
// records 64 ms apart.  The Windows Media import shares the second step.
#include <cstdint>
#include <functional>
#include <string>

namespace advedit {

using ProgressFn = std::function<void(int32_t percent)>;

// The track path with its extension (or, without a ".", the whole path)
// followed by ".wa2".
std::string IntermediatePath(const std::string& trackPath);

// Writes the WAV's samples as 16-bit PCM at 32000 Hz (the WAV's channels
// kept) to wa2Path.  The channel count (1 or 2), -1 on failure.
int32_t ConvertWaveTo32k(const std::string& wavPath, const std::string& wa2Path, const ProgressFn& progress);

// Codes 16-bit 32000 Hz PCM of 1 or 2 channels (2 are mixed to mono) into
// an audio-track file at kbps.  The track's duration in ms; 0 on failure
// (no track is left then).
int32_t EncodeWaveToTrack(const std::string& pcmPath, const std::string& trackPath, int32_t channels,
                          int32_t kbps, const ProgressFn& progress);

// Both steps, the intermediate file removed: the duration in ms, 0 failed.
int32_t ImportWaveFile(const std::string& wavPath, const std::string& trackPath, int32_t kbps,
                       const ProgressFn& convertProgress, const ProgressFn& encodeProgress);

}  // namespace advedit
