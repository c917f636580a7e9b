#pragma once
// The core library's exports that the shared base calls, bound by name from
// libzqLib.so on first use.  An entry that cannot be bound stays null and the
// caller takes its failure path.
#include <cstdint>

namespace appbase {

struct CoreApi {
  int32_t (*GetLength)(const char* path) = nullptr;
  int32_t (*IsEmptyProject)(const char* path) = nullptr;
  int32_t (*GetECTState)(const char* path) = nullptr;
  int32_t (*zqQueryAudioDevice)(char* buffer, int32_t size) = nullptr;
  int32_t (*zqQueryVideoDevice)(char* buffer, int32_t size) = nullptr;
  int32_t (*zqSetAudioDevice)(const char* name) = nullptr;
  int32_t (*zqSetVideoDevice)(const char* name) = nullptr;
  int32_t (*zqResetAVDevice)() = nullptr;
  int32_t (*CheckAVDevice)(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames) = nullptr;
  int32_t (*ListIndex)(const char* listPath, const char* mediaPath) = nullptr;
  int32_t (*verifyZqFile)(const char* path) = nullptr;
  int32_t (*verifyWholeZqFile)(const char* path) = nullptr;
  int32_t (*GetKeyframeDim)(const char* path, int32_t timeMs, int32_t* width, int32_t* height) = nullptr;
  int32_t (*SetExtendDataInProject)(const char* media, const char* project, const char* cursor, const char* photo,
                                    const char* points) = nullptr;
  int32_t (*GetFileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
  int32_t (*GetVideoAttribute)(const char* path) = nullptr;
  void (*DrawImageToFit)(const char* targetPath, const char* sourcePath) = nullptr;
  int32_t (*GetExtendDataFromProject)(const char* media, const char* project, const char* cursor, const char* photo,
                                      const char* points) = nullptr;
  int32_t (*ThumbCreate2)(const char* mediaPath, const char* timeListPath, const char* folderName, int32_t boxWidth,
                          int32_t boxHeight) = nullptr;
  int32_t (*ThumbTime)() = nullptr;
  int32_t (*ThumbStop)() = nullptr;
  int32_t (*BmpResizeImage)(const char* bmpPath, const char* jpegPath) = nullptr;
};

const CoreApi& Core();
// Replaces the bound table (nullptr: bind the library again).  For tests of
// callers whose library entries are not available.
void OverrideCore(const CoreApi* api);

}  // namespace appbase
