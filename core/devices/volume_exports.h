#pragma once
// Exports for checking the microphone outside a recording: the live input
// level, the recording volume and switches, a test recording with its
// playback, and the capture device of the audio editor's track recording.
// All are called from user-interface threads.
// Every entry here is the library's interface (BRV_EXPORT), whether or not a
// program binds it today.
#include <cstdint>

#include "plat/base/export.h"

extern "C" {
BRV_EXPORT int32_t OpenVolume();
BRV_EXPORT int32_t CloseVolume();
BRV_EXPORT int32_t CheckAVDevice(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames);
BRV_EXPORT int32_t CloseAVDevice();
// 1 when the camera CheckAVDevice opened has stopped delivering for good
// (unplugged), else 0; the dialogs poll it while their preview shows.
BRV_EXPORT int32_t zqVideoDeviceLost();
BRV_EXPORT int32_t CreateAudioMixer(char* sourceNames);
BRV_EXPORT int32_t DeleteAudioMixer();
BRV_EXPORT int32_t MixerGet(int32_t control);
BRV_EXPORT int32_t MixerSet(int32_t control, int32_t value);
BRV_EXPORT int32_t GetVolumeScale();
BRV_EXPORT int32_t SetVolumeScale(int32_t level);
BRV_EXPORT int32_t GetAudioVolume();
BRV_EXPORT int32_t StartTestRecordAudio(const char* path);
BRV_EXPORT int32_t StopTestRecordAudio();
BRV_EXPORT int32_t GetTestRecordTime();
BRV_EXPORT int32_t PlayTestAudio(const char* path);
BRV_EXPORT void StopTestAudio();
BRV_EXPORT int32_t GetPlayTestTime();
BRV_EXPORT int32_t CheckAudioDevice(char* sourceNames, const char* trackPath, int32_t kbps);
BRV_EXPORT int32_t CloseAudioDevice();
}

// Callers pass names buffers of at least this many bytes.
inline constexpr int32_t kSourceNamesBytes = 128;
