#pragma once
// The export library's (libzqOptimize.so) exports the export dialogs call; the
// order of the entries is kept, tests fill the table in order: the one table
// every program shares (see library_table.h).
#include <cstdint>

namespace bindings {

inline constexpr const char* kConvertLibrary = "libzqOptimize.so";

struct ConvertLibrary {
  int32_t (*SetCustomBitrate)(int32_t kbps) = nullptr;
  int32_t (*zq2mp4)(const char* source, const char* iconsFolder, const char* outFolder, const char* programFolder,
                    const int32_t* width, const int32_t* height, const int32_t* profile, int32_t realCursor,
                    int32_t endTimeMs) = nullptr;
  int32_t (*getZq2mp4Status)() = nullptr;
  int32_t (*stopZq2mp4)() = nullptr;
  int32_t (*SetVideoAreaInMp4)(int32_t width, int32_t height, int32_t top, int32_t left) = nullptr;
  int32_t (*GetVideoMinDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
  int32_t (*GetOptimizeLevel)(const char* path) = nullptr;
  int32_t (*Optimize)(const char* source, const char* target) = nullptr;
  int32_t (*OptimizedFrameTime)() = nullptr;
  int32_t (*StopOptimize)() = nullptr;
  int32_t (*XvidStart)(const char* source, const char* target) = nullptr;
  int32_t (*XvidTime)() = nullptr;
  int32_t (*XvidStop)() = nullptr;
  int32_t (*Zq2Mp3)(const char* source, const char* destination) = nullptr;
  int32_t (*Zq2Mp3FrameTime)() = nullptr;
  int32_t (*StopZq2Mp3)() = nullptr;
  int32_t (*Zq2WMV)(const char* source, const char* iconsFolder, const char* target, int32_t cursorMode) = nullptr;
  int32_t (*Zq2WMVTime)() = nullptr;
  int32_t (*StopZq2WMV)() = nullptr;
  int32_t (*ZqVideo2WMV)(const char* source, const char* target) = nullptr;
  int32_t (*ZqVideo2WMVTime)() = nullptr;
  int32_t (*StopZqVideo2WMV)() = nullptr;
  int32_t (*SetVideoAreaInWmv)(int32_t width, int32_t height, int32_t top, int32_t left) = nullptr;
  int32_t (*Zq2SwfEx)(const char* source, const char* target, const char* cursorPicture, int32_t maxWidth,
                      int32_t maxHeight) = nullptr;
  int32_t (*Zq2SwfFrameTime)() = nullptr;
  int32_t (*Zq2SwfAudioTime)() = nullptr;
  int32_t (*StopZq2Swf)() = nullptr;
};

const ConvertLibrary& ConvertLib();
void OverrideConvertLib(const ConvertLibrary* table);

}  // namespace bindings
