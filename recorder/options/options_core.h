#pragma once
// The core library's device, volume and media exports that the recorder's
// option dialogs call, bound by name from libzqLib.so on first use.  An entry
// that cannot be bound stays null and the caller takes its failure path.
#include <cstdint>

namespace recorder {

struct OptionsCore {
  int32_t (*CheckAVDevice)(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames) = nullptr;
  int32_t (*CloseAVDevice)() = nullptr;
  int32_t (*GetVolumeScale)() = nullptr;
  int32_t (*SetVolumeScale)(int32_t level) = nullptr;
  int32_t (*GetAudioVolume)() = nullptr;
  int32_t (*StartTestRecordAudio)(const char* path) = nullptr;
  int32_t (*StopTestRecordAudio)() = nullptr;
  int32_t (*GetTestRecordTime)() = nullptr;
  int32_t (*PlayTestAudio)(const char* path) = nullptr;
  void (*StopTestAudio)() = nullptr;
  int32_t (*GetPlayTestTime)() = nullptr;
  int32_t (*GetAudioBitrate)(const char* path) = nullptr;
  int32_t (*SetHardAcceleration)(int32_t level) = nullptr;
  int32_t (*CreateAudioMixer)(char* sourceNames) = nullptr;
  int32_t (*DeleteAudioMixer)() = nullptr;
  int32_t (*MixerGet)(int32_t control) = nullptr;
  int32_t (*MixerSet)(int32_t control, int32_t value) = nullptr;
  int32_t (*EncoderQueryDevice)() = nullptr;
};

const OptionsCore& Core();
// Replaces the bound table (nullptr: the library's own entries again); for
// tests of mixers that misbehave.
void OverrideCore(const OptionsCore* api);

}  // namespace recorder
