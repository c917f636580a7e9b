#pragma once
// The core library's exports that the recorder bar calls, bound by name from
// libzqLib.so on first use (the system-sound query from libDunwick.so).  An
// entry that cannot be bound stays null: its caller skips it or takes its
// failure path.
#include <cstdint>

namespace recorder {

struct RecorderCoreApi {
  int32_t (*zqResetAVDevice)() = nullptr;
  int32_t (*GetLength)(const char* path) = nullptr;
  int32_t (*IsEmptyProject)(const char* path) = nullptr;
  int32_t (*GetFileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
  int32_t (*EncoderSetFilename)(const char* media, const char* profile, const char* inteIndex) = nullptr;
  int32_t (*SetCaptureArea)(int32_t left, int32_t top, int32_t right, int32_t bottom) = nullptr;
  int32_t (*SetCaptureFrameRate)(int32_t fps) = nullptr;
  int32_t (*EncoderTransparent)() = nullptr;
  int32_t (*EnableDunwick)(int32_t flag) = nullptr;
  int32_t (*SetVolumeMeter)(int32_t window) = nullptr;
  int32_t (*EncoderInitDevice)() = nullptr;
  int32_t (*EncoderQueryDevice)() = nullptr;
  int32_t (*EncoderStart)(int32_t unused) = nullptr;
  int32_t (*EncoderStop)(int32_t trimMs) = nullptr;
  int32_t (*EncoderCloseDevice)() = nullptr;
  int32_t (*EncoderState)() = nullptr;
  int32_t (*AddKeyFrame)() = nullptr;
  int32_t (*StartDraw)() = nullptr;
  int32_t (*EndDraw)() = nullptr;
  int32_t (*CheckAVDevice)(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames) = nullptr;
  int32_t (*CloseAVDevice)() = nullptr;
  int32_t (*GetAudioVolume)() = nullptr;
  int32_t (*CreateCanvas)() = nullptr;
  int32_t (*DeleteCanvas)() = nullptr;
  int32_t (*CanvasEnabled)() = nullptr;
  int32_t (*CreateWhiteboard)() = nullptr;
  int32_t (*DeleteWhiteboard)() = nullptr;
  int32_t (*WhiteboardEnabled)() = nullptr;
  int32_t (*SetPenAttr)(int32_t width, uint32_t colour) = nullptr;
  int32_t (*CanRecordSystemAudio)() = nullptr;
  int32_t (*GetVolumeScale)() = nullptr;
  // The hook library's.
  int16_t (*InstallMessageHook)(uint32_t window, int32_t mode) = nullptr;
  int16_t (*UnInstallMessageHook)() = nullptr;
  int16_t (*EnableHotKey)(int32_t enable) = nullptr;
};

const RecorderCoreApi& RecCore();
// Replaces the bound table (nullptr: the libraries' own entries again); for
// tests that record what the bar calls.
void OverrideRecCore(const RecorderCoreApi* api);

// Calls an entry when it is bound; fallback otherwise.
template <class F, class... A>
int32_t CallOr(F* fn, int32_t fallback, A... args) {
  return fn ? fn(args...) : fallback;
}

}  // namespace recorder
