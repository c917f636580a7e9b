#pragma once
// The advanced-edit library's (libzqAdvEdit.so) exports the editors call: the
// one table every program shares (see library_table.h).
#include <cstdint>

#include "advedit/adv_types.h"

namespace bindings {

inline constexpr const char* kAdvEditLibrary = "libzqAdvEdit.so";

struct AdvEditLibrary {
  int32_t (*zqWaveSampling)(const char* path, int16_t* samples, int32_t startMs, int32_t endMs, int32_t count,
                            int32_t useIndex) = nullptr;
  int32_t (*zqGetWaveSamplingProgress)() = nullptr;
  int32_t (*zqAdvSave)(const char* outFolder, const char* sources, int32_t nSources, const ::AudioSegRecord* audio,
                       int32_t nAudio, const ::FrameSegRecord* frames, int32_t nFrames) = nullptr;
  int32_t (*zqGetSavePercent)() = nullptr;
  int32_t (*zqImportWave)(const char* wavPath, const char* trackPath) = nullptr;
  int32_t (*zqImportWmv)(const char* sourcePath, const char* trackPath, int32_t mode) = nullptr;
  int32_t (*IsWmvConstFrmRate)(const char* path) = nullptr;
  int32_t (*GetImportProgress)() = nullptr;
  int32_t (*zqaGetDuration)(const char* path) = nullptr;
  int32_t (*zqSetAudioBitrate)(int32_t kbps) = nullptr;
  // The import's re-encoding: started, then polled (ms done, -1 finished,
  // below -1 failed).
  int32_t (*zqAudioReEncode)(const char* source, const char* destination, int32_t kbps) = nullptr;
  int32_t (*zqGetAudioReEncodeState)() = nullptr;
};

const AdvEditLibrary& AdvEditLib();
void OverrideAdvEditLib(const AdvEditLibrary* table);

}  // namespace bindings
