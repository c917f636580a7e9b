#pragma once
// Exports of libzqOptimize.so for Xvid re-packing: runs of JPEG and JPEG XR
// blocks that show a moving picture are coded anew as Xvid video of their
// area, into a new media file.  The job returns at once; its position is
// polled: the time (ms) reached while running, the duration just before the
// end, -1 when it ended (complete or stopped), -2 when the source cannot be
// read or the target written.  A target is there only after a complete job.
#include "plat/base/export.h"
#include <cstdint>

#include "convert/optimize_exports.h"
#include "core/format/media_format.h"

extern "C" {

// 1 started; 0 when a job still runs, the source cannot be opened or the
// target cannot be created.
BRV_EXPORT int32_t XvidStart(const char* source, const char* target);
BRV_EXPORT int32_t XvidTime();
// 0 when no job was started since the last stop; else stops it, waits for
// it and returns 1.
BRV_EXPORT int32_t XvidStop();

}  // extern "C"

namespace convert {

// zqIndex.cameraFlags: the segment was scanned for runs / holds Xvid blocks.
inline constexpr uint8_t kIndexXvidScanned = 0x20;
inline constexpr uint8_t kIndexXvidBlocks = 0x40;
// ZQ_Header.attributes: some segment holds Xvid blocks.
inline constexpr uint16_t kAttrXvidBlocks = zq::kAttrCarried;

}  // namespace convert
