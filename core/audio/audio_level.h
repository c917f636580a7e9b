#pragma once
// The input level of a captured block, as the level meters show it.
#include <cstdint>

#include "plat/msg/msg.h"

// Posted to the volume-meter window: wParam the level 0..100, lParam 0.
inline constexpr uint32_t AudioLevelMessage = plat::WM_USER + 119;  // 1143

// Peak of the absolute values of every eighth sample (byte offsets 0, 16,
// 32, ...) in the first min(bytes, 4096) / 4 bytes of a 16-bit block.
uint32_t BlockPeak(const uint8_t* pcm, int32_t bytes);

// 0..100 for a peak of 0..32768 (32767 gives 99).
constexpr uint32_t LevelOfPeak(uint32_t peak) { return (peak * 25) >> 13; }
