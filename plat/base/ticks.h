#pragma once
// Millisecond tick counts and sleeping.
#include "plat/base/export.h"
#include <cstdint>

namespace plat {

// Milliseconds since boot from the monotonic clock: the same value in every
// process at the same moment, wrapping at 2^32 like the Windows tick count.
BRV_EXPORT uint32_t GetTickCount();

// The tick count reduced to 31 bits, as the heartbeats store it.
BRV_EXPORT uint32_t GetTickCount31();

// Difference now - then taken with 31-bit wrap-around (0 .. 2^31-1).
BRV_EXPORT uint32_t TickDiff31(uint32_t now, uint32_t then);

// 64-bit monotonic milliseconds for code that must not wrap.
BRV_EXPORT uint64_t GetTickCount64();

BRV_EXPORT void Sleep(uint32_t ms);

}  // namespace plat
