#pragma once
// Exports of libzqOptimize.so for re-compression: a media file written anew
// beside its source with every screen block passed through the block codec.
// The job returns at once; its position is polled: the time (ms) reached
// while running, -1 when it ended (complete or stopped), -2 when the source
// cannot be read or the target written, -3 when the block codec fails.  A
// target is there only after a complete job.
#include "plat/base/export.h"
#include <cstdint>

#include "convert/optimize_exports.h"

extern "C" {

BRV_EXPORT int32_t Optimize(const char* source, const char* target);
BRV_EXPORT int32_t OptimizedFrameTime();
BRV_EXPORT int32_t StopOptimize();
// The header's optimise level: 0 never optimised, 9 after Optimize; -1 when
// the file cannot be opened, 0 when it is shorter than 28 bytes.
BRV_EXPORT int32_t GetOptimizeLevel(const char* path);

}  // extern "C"

namespace convert {

inline constexpr int32_t kOptimizeCodecFailed = -3;
inline constexpr uint16_t kOptimizedLevel = 9;

}  // namespace convert
