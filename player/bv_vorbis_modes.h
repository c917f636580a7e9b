#pragma once
// The Vorbis modes of the series files' sound: each HEADER resource holds the
// three header packets of one mode, which the files leave out of their
// records.  Encoders of series files use the same modes.
#include <cstddef>
#include <cstdint>

namespace zqplayer {

struct BvVorbisMode {
  int32_t resource;  // HEADER resource number
  int32_t kbps;      // nominal bit rate
};
inline constexpr int32_t kBvSampleRate = 32000;
inline constexpr int32_t kBvChannels = 1;
inline constexpr BvVorbisMode kBvVorbisModes[] = {{262, 40}, {263, 96}, {264, 32}, {265, 48}, {266, 64}};
inline constexpr char kBvCommentTag[] = "BRIVANTA";
inline constexpr char kBvCommentValue[] = "CVorbisEncoder";
// Length of the head in front of each packet of a HEADER resource.
inline constexpr int32_t kBvPacketHead = 28;
inline constexpr int32_t kBvMaxResource = 4096;

// The resource of an audio quality number.
constexpr int32_t BvResourceOfQuality(int32_t quality) {
  switch (quality) {
    case 1: return 264;
    case 2: return 265;
    case 3: return 266;
    case 4: return 263;
    default: return quality;
  }
}

// The HEADER resource of a number; false when there is none.
bool FindHeaderResource(int32_t number, const uint8_t*& data, size_t& size);

}  // namespace zqplayer
