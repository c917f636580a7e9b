#pragma once
// The second build's output gain: the first buffers of a run at 1.2, the
// rest at 1.5 x the volume slider's level (1 at the top, 0 at the bottom);
// each product cut toward zero and kept within -32767 .. 32767.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zqplayer {

inline constexpr double kBvStartGain = 1.2;
inline constexpr double kBvGain = 1.5;

// in and out hold n bytes of 16-bit little-endian samples; startBytes counts
// down the bytes still played at the start gain.
inline void ScaleBvOutput(const uint8_t* in, uint8_t* out, size_t n, int64_t& startBytes, double level) {
  for (size_t i = 0; i + 1 < n; i += 2) {
    const int16_t s = static_cast<int16_t>(in[i] | (in[i + 1] << 8));
    const double g = startBytes > 0 ? kBvStartGain : kBvGain * level;
    startBytes = std::max<int64_t>(startBytes - 2, 0);
    const auto o = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int32_t>(s * g), -32767, 32767));
    out[i] = static_cast<uint8_t>(o & 0xFF);
    out[i + 1] = static_cast<uint8_t>((o >> 8) & 0xFF);
  }
  if (n % 2) out[n - 1] = in[n - 1];
}

}  // namespace zqplayer
