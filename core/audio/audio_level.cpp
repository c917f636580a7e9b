#include "audio_level.h"

#include <algorithm>
#include <cstring>

uint32_t BlockPeak(const uint8_t* pcm, int32_t bytes) {
  if (!pcm || bytes <= 0) return 0;
  const int32_t span = std::min<int32_t>(bytes, 4096) / 4;
  uint32_t peak = 0;
  for (int32_t at = 0; at + 2 <= span; at += 16) {
    int16_t s;
    std::memcpy(&s, pcm + at, 2);
    peak = std::max<uint32_t>(peak, static_cast<uint32_t>(s < 0 ? -int32_t{s} : s));
  }
  return peak;
}
