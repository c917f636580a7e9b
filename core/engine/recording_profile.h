#pragma once
// The recording profile: a small text file searched as plain text (not
// parsed as XML) for the sound bitrate and the webcam size.
#include <cstdint>
#include <string_view>

#include "core/format/media_format.h"

struct ProfileChoice {
  int32_t cameraEnabled = 0;
};

// Applies the profile text to the codec block: the audio bitrate when it is
// 32, 48, 64 or 96; the camera size, bitrate and preview when both numbers
// of "WxH" are positive.  Anything missing keeps its default.
ProfileChoice ApplyRecordingProfile(std::string_view text, RecorderCodecBlock& codec);

// Reads at most the first 32767 bytes of the file; a missing or unreadable
// file keeps the defaults.
ProfileChoice ReadRecordingProfile(const char* path, RecorderCodecBlock& codec);
