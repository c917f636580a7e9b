#pragma once
// Exports of libzqAdvEdit.so for the imports; see adv_exports.h for the
// start and poll conventions (GetImportProgress polls both).
#include "plat/base/export.h"
#include <cstdint>

extern "C" {
BRV_EXPORT int32_t zqImportWave(const char* wavPath, const char* trackPath);
// mode 1: sound only; otherwise a video's pictures become camera records.
BRV_EXPORT int32_t zqImportWmv(const char* sourcePath, const char* trackPath, int32_t mode);
// 1 constant frame rate, 0 variable, -1 no video, -2 unreadable, -3 bad path.
BRV_EXPORT int32_t IsWmvConstFrmRate(const char* path);
}
