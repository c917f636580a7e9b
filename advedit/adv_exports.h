#pragma once
// The exports of libzqAdvEdit.so that the editors bind by name.  A start
// export returns 1 once its worker runs, 0 when it refused (a job of its
// family still running, or an argument too long: the poll then reads the
// failure value unless a job runs).  Poll exports read single words.
#include <cstdint>
#include "plat/base/export.h"

#include "advedit/adv_types.h"

extern "C" {

BRV_EXPORT int32_t zqAdvSave(const char* projectDir, const char* sources, int32_t nSources,
                  const AudioSegRecord* audioSegs, int32_t nAudioSegs,
                  const FrameSegRecord* frameSegs, int32_t nFrameSegs);
// Weighted percentage of the save; -1 failed or before any save.
BRV_EXPORT int32_t zqGetSavePercent();
// Weighted percentage of the import; -2 no constant frame rate, -1 failed
// or before any import.
BRV_EXPORT int32_t GetImportProgress();

BRV_EXPORT int32_t zqAudioReEncode(const char* source, const char* destination, int32_t kbps);
// 0 just started, the running time in ms, -1 done, -2 failed.
BRV_EXPORT int32_t zqGetAudioReEncodeState();

BRV_EXPORT int32_t zqSetAudioBitrate(int32_t kbps);

// samples must hold count values until the progress reads 100 or -1.
BRV_EXPORT int32_t zqWaveSampling(const char* path, int16_t* samples, int32_t startMs, int32_t endMs,
                       int32_t count, int32_t useIndex);
// 0..100, -1 failed.
BRV_EXPORT int32_t zqGetWaveSamplingProgress();

// The duration word of an audio-track file; 0 when it cannot be read.
BRV_EXPORT int32_t zqaGetDuration(const char* path);
// 1 when the track's header names a camera size, 0 when not, -1 unreadable.
BRV_EXPORT int32_t zqaVideoExists(const char* path);

}

namespace plat {
class JobFamily;
class JobProgress;
}  // namespace plat

namespace advedit {
// The import jobs' shared progress and family.
plat::JobProgress& ImportProgress();
plat::JobFamily& ImportJobs();
}  // namespace advedit
