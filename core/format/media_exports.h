#pragma once
// Exports of the core library for media-file queries, verification, embedded
// project data and the password lock.  Paths are UTF-8; two queries take
// UTF-16 paths.
#include <cstdint>

#include "plat/base/export.h"

extern "C" {

BRV_EXPORT int32_t GetLength(const char* path);
BRV_EXPORT int32_t GetVideoAttribute(const char* path);
BRV_EXPORT int32_t zqVideoExists(const char* path);
BRV_EXPORT int32_t GetAudioBitrate(const char* path);
BRV_EXPORT int32_t GetFileFormatVersion(const char* path);
BRV_EXPORT int32_t GetFileHeaderDim(const char* path, int32_t* width, int32_t* height);
BRV_EXPORT int32_t GetKeyframeDim(const char* path, int32_t timeMs, int32_t* width, int32_t* height);
BRV_EXPORT int32_t zqVideoFrameRate(const char16_t* path);
BRV_EXPORT int32_t zqVideoExists2(const char16_t* path, int32_t timeMs, int32_t* width, int32_t* height);
BRV_EXPORT int32_t IsEmptyProject(const char* path);
BRV_EXPORT int32_t GetNextFrameTs(const char* path, int32_t timeMs);
BRV_EXPORT int32_t GetPrevFrameTs(const char* path, int32_t timeMs);
BRV_EXPORT int32_t ListIndex(const char* listPath, const char* mediaPath);
BRV_EXPORT int32_t verifyZqFile(const char* path);
BRV_EXPORT int32_t verifyWholeZqFile(const char* path);

BRV_EXPORT int32_t SetExtendDataInProject(const char* media, const char* project, const char* cursor,
                               const char* photo, const char* points);
// SetExtendDataInProject for a media file that is no one's copy yet (a new
// file that replaces its target afterwards): the same bytes, written into
// the file itself and synced; a failure or a kill leaves a file to discard.
// The file must exist.
BRV_EXPORT int32_t SetExtendDataInNewMedia(const char* media, const char* project, const char* cursor,
                                const char* photo, const char* points);
BRV_EXPORT int32_t GetExtendDataFromProject(const char* media, const char* project, const char* cursor,
                                 const char* photo, const char* points);
BRV_EXPORT int32_t GenerateEmptyProject(const char* path);
BRV_EXPORT int32_t ECT(const char* path, const char* password, const char* token);
BRV_EXPORT int32_t UnECT(const char* path, const char* password, const char* token);
BRV_EXPORT int32_t GetECTState(const char* path);

}  // extern "C"
