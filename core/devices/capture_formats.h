#pragma once
// Capture formats as pure functions over capability records: the colour
// space of a picture format, and the choice of the audio and picture format
// a device is set to.
#include <cstdint>
#include <vector>

#include "core/audio/capture_media.h"

// Colour-space codes of captured pictures (the camera encoder's constants).
namespace csp {
inline constexpr int32_t kUnknown = 0;
inline constexpr int32_t kI420 = 2;
inline constexpr int32_t kYv12 = 4;
inline constexpr int32_t kYuy2 = 8;
inline constexpr int32_t kUyvy = 16;
inline constexpr int32_t kYvyu = 32;
inline constexpr int32_t kBgr = 512;
inline constexpr int32_t kJpeg = 513;  // compressed pictures, decoded to B, G, R
}  // namespace csp

// The code of a picture subtype (a fourcc); 0 for any other.
int32_t ColourSpaceOf(uint32_t subtype);

// One range of formats a sound device can be set to.
struct AudioCapability {
  MediaType type;  // Audio, PCM, WaveFormatEx with the device's default
  uint16_t minChannels = 0, maxChannels = 0;
  uint16_t minBits = 0, maxBits = 0;
  uint32_t minRate = 0, maxRate = 0;
};

// One picture format a camera offers: the type's VideoInfoHeader holds the
// size; intervals are in 100-ns units.
struct VideoCapability {
  MediaType type;
  int64_t minFrameInterval = 0;
  int64_t maxFrameInterval = 0;
};

MediaType VideoMediaType(uint32_t subtype, int32_t width, int32_t height, int64_t interval);
int32_t VideoWidth(const MediaType& t);
int32_t VideoHeight(const MediaType& t);
int64_t VideoInterval(const MediaType& t);

// The first capability that is PCM with a wave format and whose ranges hold
// the request; *chosen is its type with the requested format written in.
// Its index, or -1.
int BestAudioFormat(const std::vector<AudioCapability>& caps, uint16_t channels, uint16_t bits,
                    uint32_t rate, MediaType* chosen);

// Buffer size the sound device is asked for: 64 ms of the format.
int32_t AudioBufferBytes(uint16_t channels, uint16_t bits, uint32_t rate);

// The smallest picture format at least as large and as fast as asked, with
// the least aspect error (B, G, R preferred among equal sizes); *chosen is
// its type with the frame interval set for the requested rate.  Its index,
// or -1 when none qualifies.
int BestVideoFormat(const std::vector<VideoCapability>& caps, int32_t width, int32_t height,
                    double frameRate, MediaType* chosen);
