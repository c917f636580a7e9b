#pragma once
// Exports of libzqOptimize.so for the Windows Media exports.  Jobs return at
// once; their position is polled: the time (ms) reached while running, -1
// when the file is complete or the job was stopped, -2 when it failed.
#include "plat/base/export.h"
#include <cstdint>

#include "convert/optimize_exports.h"

extern "C" {

// The screen recording at its own size.  cursorMode 1 draws the recorded
// cursor pictures at their hot spot, others the default cursor picture
// "icons/cursor.gif" under iconsFolder.
BRV_EXPORT int32_t Zq2WMV(const char* source, const char* iconsFolder, const char* target, int32_t cursorMode);
BRV_EXPORT int32_t Zq2WMVTime();
BRV_EXPORT int32_t StopZq2WMV();

// The camera track alone at its recorded size, with a silent sound track.
// Shares its run with Zq2WMV: starting one stops the other.
BRV_EXPORT int32_t ZqVideo2WMV(const char* source, const char* target);
BRV_EXPORT int32_t ZqVideo2WMVTime();
BRV_EXPORT int32_t StopZqVideo2WMV();

}  // extern "C"
