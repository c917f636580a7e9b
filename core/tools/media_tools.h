#pragma once
// Exports that rewrite whole media files: append, split into per-key-frame
// chunks and merge them back, index repair, copy without the webcam track.
// The C entries are the library's interface (BRV_EXPORT); the C++ helpers
// below serve the library itself and its tests.
#include <cstdint>
#include <string>

#include "plat/base/export.h"

extern "C" {

BRV_EXPORT int32_t zqAppend(const char* destination, const char* source);
BRV_EXPORT int32_t IsAppendFinish();
BRV_EXPORT int32_t zqSplit(const char* mediaPath);
BRV_EXPORT int32_t getZqSplitStatus();
BRV_EXPORT int32_t zqMerge(const char* mediaPath);
BRV_EXPORT int32_t RebuildIndex(const char* mediaPath);
BRV_EXPORT int32_t removeVideo(const char* source, const char* destination);

}  // extern "C"

namespace zq {

// Sets the parameter `name` of the first <OBJECT element of a page to
// `value`: 1 done, 0 no <OBJECT element, -1 bad arguments.
int32_t SetObjectParam(std::string& text, const char* name, const char* value);

// Waits until a split started by zqSplit has ended.
void WaitForSplit();

// The page beside merged chunks that embeds the media for playback.
inline constexpr char kControlPageName[] = "zqc.js";

}  // namespace zq
