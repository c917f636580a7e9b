#pragma once
// libzqLib.so's exports as the programs call them: the one table every
// program shares (see library_table.h).
#include <cstdint>

#include "core/core_results.h"

namespace bindings {

inline constexpr const char* kCoreLibrary = "libzqLib.so";

struct CoreLibrary {
  // media files and projects
  int32_t (*GetLength)(const char* path) = nullptr;
  int32_t (*IsEmptyProject)(const char* path) = nullptr;
  int32_t (*GetECTState)(const char* path) = nullptr;
  int32_t (*ListIndex)(const char* listPath, const char* mediaPath) = nullptr;
  int32_t (*verifyZqFile)(const char* path) = nullptr;
  int32_t (*verifyWholeZqFile)(const char* path) = nullptr;
  int32_t (*GetKeyframeDim)(const char* path, int32_t timeMs, int32_t* width, int32_t* height) = nullptr;
  int32_t (*SetExtendDataInProject)(const char* media, const char* project, const char* cursor, const char* photo,
                                    const char* points) = nullptr;
  // The same data into a media file just written, not yet the project's.
  int32_t (*SetExtendDataInNewMedia)(const char* media, const char* project, const char* cursor, const char* photo,
                                     const char* points) = nullptr;
  int32_t (*BmpResizeImage)(const char* bmpPath, const char* jpegPath) = nullptr;
  int32_t (*GetExtendDataFromProject)(const char* media, const char* project, const char* cursor,
                                      const char* photo, const char* points) = nullptr;
  int32_t (*GenerateEmptyProject)(const char* path) = nullptr;
  int32_t (*GetFileFormatVersion)(const char* path) = nullptr;
  int32_t (*RecoverRecordingPieces)(const char* mediaPath) = nullptr;
  int32_t (*GetFileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
  int32_t (*GetVideoAttribute)(const char* path) = nullptr;
  int32_t (*GetAudioBitrate)(const char* path) = nullptr;
  int32_t (*GetNextFrameTs)(const char* path, int32_t timeMs) = nullptr;
  int32_t (*GetPrevFrameTs)(const char* path, int32_t timeMs) = nullptr;
  int32_t (*zqVideoExists)(const char* path) = nullptr;
  // page thumbnails
  int32_t (*ThumbCreate2)(const char* mediaPath, const char* timeListPath, const char* folderName, int32_t boxWidth,
                          int32_t boxHeight) = nullptr;
  int32_t (*ThumbTime)() = nullptr;
  int32_t (*ThumbStop)() = nullptr;
  // pictures
  void (*DrawImageToFit)(const char* targetPath, const char* sourcePath) = nullptr;
  int32_t (*BmpResize)(const char* source, const char* target, int32_t width, int32_t height) = nullptr;
  // devices, volume and the test sound
  int32_t (*zqQueryAudioDevice)(char* buffer, int32_t size) = nullptr;
  int32_t (*zqQueryVideoDevice)(char* buffer, int32_t size) = nullptr;
  int32_t (*zqSetAudioDevice)(const char* name) = nullptr;
  int32_t (*zqSetVideoDevice)(const char* name) = nullptr;
  int32_t (*zqResetAVDevice)() = nullptr;
  int32_t (*CheckAVDevice)(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames) = nullptr;
  int32_t (*CloseAVDevice)() = nullptr;
  int32_t (*zqVideoDeviceLost)() = nullptr;
  int32_t (*GetVolumeScale)() = nullptr;
  int32_t (*SetVolumeScale)(int32_t level) = nullptr;
  int32_t (*GetAudioVolume)() = nullptr;
  int32_t (*StartTestRecordAudio)(const char* path) = nullptr;
  int32_t (*StopTestRecordAudio)() = nullptr;
  int32_t (*GetTestRecordTime)() = nullptr;
  int32_t (*PlayTestAudio)(const char* path) = nullptr;
  void (*StopTestAudio)() = nullptr;
  int32_t (*GetPlayTestTime)() = nullptr;
  int32_t (*SetHardAcceleration)(int32_t level) = nullptr;
  int32_t (*CreateAudioMixer)(char* sourceNames) = nullptr;
  int32_t (*DeleteAudioMixer)() = nullptr;
  int32_t (*MixerGet)(int32_t control) = nullptr;
  int32_t (*MixerSet)(int32_t control, int32_t value) = nullptr;
  // the audio editor's narration recording
  int32_t (*CheckAudioDevice)(char* sourceNames, const char* trackPath, int32_t kbps) = nullptr;
  int32_t (*CloseAudioDevice)() = nullptr;
  int32_t (*StartRecordAudio)() = nullptr;
  int32_t (*StopRecordAudio)() = nullptr;
  // recording
  int32_t (*EncoderSetFilename)(const char* media, const char* profile, const char* inteIndex) = nullptr;
  int32_t (*SetCaptureArea)(int32_t left, int32_t top, int32_t right, int32_t bottom) = nullptr;
  int32_t (*SetCaptureFrameRate)(int32_t fps) = nullptr;
  int32_t (*EncoderTransparent)() = nullptr;
  int32_t (*EnableDunwick)(int32_t flag) = nullptr;
  int32_t (*SetVolumeMeter)(int32_t window) = nullptr;
  int32_t (*EncoderInitDevice)() = nullptr;
  int32_t (*EncoderQueryDevice)() = nullptr;  // a DeviceMode (core/core_results.h)
  int32_t (*EncoderStart)(int32_t unused) = nullptr;
  int32_t (*EncoderStop)(int32_t trimMs) = nullptr;
  int32_t (*EncoderCloseDevice)() = nullptr;
  int32_t (*EncoderState)() = nullptr;  // an EncoderErrorCode (core/core_results.h)
  int32_t (*AddKeyFrame)() = nullptr;
  int32_t (*StartDraw)() = nullptr;
  int32_t (*EndDraw)() = nullptr;
  // drawing overlays
  int32_t (*CreateCanvas)() = nullptr;
  int32_t (*DeleteCanvas)() = nullptr;
  int32_t (*CanvasEnabled)() = nullptr;
  int32_t (*CreateWhiteboard)() = nullptr;
  int32_t (*DeleteWhiteboard)() = nullptr;
  int32_t (*WhiteboardEnabled)() = nullptr;
  int32_t (*SetPenAttr)(int32_t width, uint32_t colour) = nullptr;
};

const CoreLibrary& CoreLib();
void OverrideCoreLib(const CoreLibrary* table);
// Whether libzqLib.so itself was found (else every entry is null).
bool CoreLibLoaded();

}  // namespace bindings
