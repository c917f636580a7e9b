#pragma once
// Joining a finished temporary piece onto the target media file.
//
// The piece's records go over the target's end-of-file delimiter, the index
// entries of both are combined, and the header is written last.  Until the
// new data are in place the target stays the complete file it was: a failed
// merge puts the target's old tail back, leaves its header alone and keeps
// the piece for recovery.
#include <cstdint>
#include <functional>
#include <string>

#include "core/format/media_format.h"

class FaultSlot;

struct WriterLimits {
  // End of data beyond this notes error 10 (the file approaches 2 GB).
  uint64_t sizeLimit = 1932735283ull;  // 0x73333333
  // Free space on the target's volume of this many MiB or less notes error 13.
  uint64_t minFreeMiB = 100;
  // Free bytes for the user on the volume of a folder; negative when unknown.
  std::function<int64_t(const std::string& folder)> freeBytes;
  // Opening a piece or the target is tried this often, this far apart.
  int openAttempts = 10;
  uint32_t openRetryMs = 500;
};

// statvfs: the bytes available to unprivileged users, -1 on failure.
int64_t VolumeFreeBytes(const std::string& folder);

// The combined header of target and piece (index entries not included):
// larger picture, the piece's duration and extendCount, the target's lock
// state (its lock word moved by the new duration), kept
// attribute bits, AND of the optimize levels, camera fields from the merged
// camera code.  An empty-project target takes the piece's version.
ZQ_Header CombineHeaders(const ZQ_Header& target, const ZQ_Header& piece);

// Merges the piece into the target; true on success (the piece file is then
// deleted).  Notes errors 3, 10 and 13 as described above in `notes`.  Any
// thread.
bool MergePieceFile(const std::string& piecePath, const std::string& targetPath,
                    const WriterLimits& limits, FaultSlot& notes);
