#pragma once
// Exports for checking the microphone outside a recording: the live input
// level, the recording volume and switches, a test recording with its
// playback, and the capture device of the audio editor's track recording.
// All are called from user-interface threads.
#include <cstdint>

extern "C" {
int32_t OpenVolume();
int32_t CloseVolume();
int32_t CheckAVDevice(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames);
int32_t CloseAVDevice();
int32_t CreateAudioMixer(char* sourceNames);
int32_t DeleteAudioMixer();
int32_t MixerGet(int32_t control);
int32_t MixerSet(int32_t control, int32_t value);
int32_t GetVolumeScale();
int32_t SetVolumeScale(int32_t level);
int32_t GetAudioVolume();
int32_t StartTestRecordAudio(const char* path);
int32_t StopTestRecordAudio();
int32_t GetTestRecordTime();
int32_t PlayTestAudio(const char* path);
void StopTestAudio();
int32_t GetPlayTestTime();
int32_t CheckAudioDevice(char* sourceNames, const char* trackPath, int32_t kbps);
int32_t CloseAudioDevice();
}

// Callers pass names buffers of at least this many bytes.
inline constexpr int32_t kSourceNamesBytes = 128;
