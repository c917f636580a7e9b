#pragma once
// The collected index points through an audio-edited save: whether the
// frame records change any time at all, and the points moved along them to
// the new timeline.
#include <cstdint>
#include <string>
#include <vector>

#include "audioeditor/play_list_records.h"

class CGrid;
class CInteList;

namespace audioeditor {

// False without points (kept or deleted) or when the frame records map
// the old timeline onto itself; true when there are no frame records, so
// that the save goes on to the writer, which reports them missing.
bool NeedsInteIndexRemap(const CInteList& points, const std::vector<FrameSegRecord>& frames, const CGrid& grid);

// Writes the points, moved along the frame records and cut at the slide
// list's length, to dstFile in the "inteIndex.txt" form.  False when there
// are no frame records or the file could not be written.
bool WriteRemappedInteIndex(const CInteList& points, const std::vector<FrameSegRecord>& frames, int32_t slideDuration,
                            const std::string& dstFile);

}  // namespace audioeditor
