#pragma once
// The collected index points through a save: whether rows were deleted or
// moved, and the points carried over to the timeline the save builds.
#include <string_view>

#include "shared/model/CGrid.h"
#include "shared/model/CInteList.h"

namespace editor {

// True when the media rows no longer lie end to end from 0 to the project's
// duration in grid order (trims inside rows do not count); False when there
// are no points, kept or deleted.
bool IsIndexTimelineChanged(const CGrid& grid, const CInteList& points, int64_t projectDuration);

// Writes the points that lie in the media rows, moved to where their rows
// begin on the new timeline, to dstFile; points has no change.  False when
// the file could not be written (CInteList::Save has said why).
bool RemapInteIndex(const CGrid& grid, const CInteList& points, std::string_view dstFile);

}  // namespace editor
