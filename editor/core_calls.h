#pragma once
// The core library's exports that opening a project calls beyond appbase's,
// bound by name from libzqLib.so on first use.  An entry that cannot be
// bound stays null and the caller takes its failure path.
#include <cstdint>

namespace editor {

struct OpenCoreApi {
  int32_t (*GetExtendDataFromProject)(const char* media, const char* project, const char* cursor,
                                      const char* photo, const char* points) = nullptr;
  int32_t (*GenerateEmptyProject)(const char* path) = nullptr;
  int32_t (*GetFileFormatVersion)(const char* path) = nullptr;
  int32_t (*RecoverRecordingPieces)(const char* mediaPath) = nullptr;
  int32_t (*GetFileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
};

const OpenCoreApi& OpenCore();

// What the main window asks of the core library about the open recording.
struct EditorCoreApi {
  int32_t (*GetAudioBitrate)(const char* path) = nullptr;
  int32_t (*GetNextFrameTs)(const char* path, int32_t timeMs) = nullptr;
  int32_t (*GetPrevFrameTs)(const char* path, int32_t timeMs) = nullptr;
  int32_t (*zqVideoExists)(const char* path) = nullptr;
  // The audio editor's narration recording.
  int32_t (*CheckAudioDevice)(char* sourceNames, const char* trackPath, int32_t kbps) = nullptr;
  int32_t (*CloseAudioDevice)() = nullptr;
  int32_t (*StartRecordAudio)() = nullptr;
  int32_t (*StopRecordAudio)() = nullptr;
  int32_t (*GetAudioVolume)() = nullptr;
};
const EditorCoreApi& EditorCore();

// The advanced-edit library's settings the main window gives it.
struct AdvEditApi {
  int32_t (*zqSetAudioBitrate)(int32_t kbps) = nullptr;
  // The import's re-encoding: started, then polled (ms done, -1 finished,
  // below -1 failed).
  int32_t (*zqAudioReEncode)(const char* source, const char* destination, int32_t kbps) = nullptr;
  int32_t (*zqGetAudioReEncodeState)() = nullptr;
};
const AdvEditApi& AdvEdit();

}  // namespace editor
