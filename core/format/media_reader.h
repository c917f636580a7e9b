#pragma once
// Record-walking readers behind the frame-time queries and the verifiers.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"

#include "plat/base/export.h"

namespace zq {

// Time of the FRAME next to timeMs: forward the first later one, backward the
// last earlier one; -1 when there is none.
BRV_EXPORT int32_t SeekSideFrameTs(const char* path, int32_t timeMs, bool forward);

// Record class of the next record of the walk (0 delimiter, 1 audio, 2
// frame, 3 camera, 4 command, 5 cursor) or -1.  The time must lie in
// [lastTime, lastTime + 64]; it becomes lastTime.  The records end at the
// reader's limit (endOfData); on success the reader is past the record.
BRV_EXPORT int32_t VerifyRecord(RecordReader& records, int32_t& lastTime, int32_t maxWidth, int32_t maxHeight);
// The same check of the record `records` just gave as r (Next was called).
BRV_EXPORT int32_t VerifyGivenRecord(RecordReader& records, const RecordInfo& r, int32_t& lastTime, int32_t maxWidth,
                          int32_t maxHeight);

// verifyWholeZqFile for a piece whose index names the places its records
// take once merged at landsAt of a target (4096: a file standing alone).
BRV_EXPORT bool VerifyWholePiece(const std::string& path, uint64_t landsAt);

}  // namespace zq
