#pragma once
// Picture-area cropping: a copy of a media file whose screen track shows
// only a rectangle of the source picture.  Sound, camera and command
// records are copied; cursor positions become relative to the rectangle.
#include "plat/base/export.h"
#include <atomic>
#include <cstdint>
#include <string>

namespace advedit {

// Inclusive, in the source's top-down screen coordinates.
struct ClipRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Progress values: 0 running, then the last audio record's time; -1 done,
// -2 a file could not be opened or the rectangle does not fit the source.
inline constexpr int32_t kClipDone = -1;
inline constexpr int32_t kClipOpenFailed = -2;

// Runs the whole crop on the caller's thread; the final progress value.
int32_t RunClipFrame(const std::string& source, const std::string& dest, const ClipRect& rect,
                     std::atomic<int32_t>& progress, const std::atomic<bool>& cancel);

}  // namespace advedit

extern "C" {
// 0 started, -1 no thread, -2 a job's handle is still held, -3 empty rectangle.
BRV_EXPORT int32_t ZqClipFrame(const char* source, const char* dest, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
BRV_EXPORT int32_t GetClippedFrameTime();
BRV_EXPORT int32_t CancelZqClipFrame();
BRV_EXPORT int32_t ZqClipFrameEnd();
}
