#pragma once
// Exports of libzqOptimize.so for the SWF export.  Jobs return at once.
// Zq2SwfFrameTime: 0 during the sound pass, then the time (ms) of the
// records reached, -1 when the movie is complete or the job was stopped,
// -2 when it failed.  A stopped job leaves no movie.
#include "plat/base/export.h"
#include <cstdint>

#include "convert/optimize_exports.h"

extern "C" {

// The cursor picture is a 24-bit BMP file.  Zq2SwfEx limits the pictures
// to maxWidth x maxHeight (maxWidth -1: no limit), each axis on its own.
BRV_EXPORT int32_t Zq2Swf(const char* source, const char* target, const char* cursorPicture);
BRV_EXPORT int32_t Zq2SwfEx(const char* source, const char* target, const char* cursorPicture, int32_t maxWidth,
                 int32_t maxHeight);
BRV_EXPORT int32_t Zq2SwfFrameTime();
BRV_EXPORT int32_t Zq2SwfAudioTime();
BRV_EXPORT int32_t StopZq2Swf();

}  // extern "C"
