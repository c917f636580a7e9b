#pragma once
// The advanced-edit library's exports that the audio editor calls, bound by
// name from libzqAdvEdit.so on first use.  An entry that cannot be bound
// stays null and the caller takes its failure path.
#include <cstdint>

#include "advedit/adv_types.h"

namespace audioeditor {

struct AdvEditApi {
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
};

const AdvEditApi& AdvEdit();

}  // namespace audioeditor
