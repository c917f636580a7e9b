#pragma once
// Header arithmetic of the append and the split.
#include <cstdint>

#include "core/format/header_index.h"

namespace editctl {

// Data bytes of a file: from the header to its delimiter; 0 for an empty
// project (header only) or a header whose end lies inside the header.
uint64_t DataBytes(const ZQ_Header& h);

// The lock word for a new duration that keeps the file's lock state: a
// locked file stays locked under the same password.
uint32_t LockWordFor(const ZQ_Header& from, uint32_t newDuration);

// One header for `second` appended to `first` (whose records take d1 bytes):
// durations added, the second's entries moved by T1 and d1 behind the
// first's, the larger picture, attributes and camera fields merged.  An
// empty project contributes nothing but its (zero) duration.  The end of
// data is left for the writer to set.
zq::HeaderAndIndex MergeMediaHeaders(const zq::HeaderAndIndex& first, const zq::HeaderAndIndex& second,
                                     uint64_t d1);

}  // namespace editctl
