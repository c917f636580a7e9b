#pragma once
// What the save decides from the index grid alone: whether the media file
// must be rebuilt, and which media pieces the rebuild keeps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appbase/project_index.h"
#include "shared/model/CGrid.h"

namespace saveRules {

// isKeyFrame(t, first): t is a key-frame time of the media file; first is
// true for the first media row (its list is read afresh).
using KeyFrameTest = std::function<bool(int32_t, bool)>;

// True when the media rows no longer cover the media file as they stand:
// the first does not start at 0, a start is not on a key frame, a row does
// not end where the next media row starts (the last: at the media length),
// or a row has removed pieces.  Page rows are skipped.
bool checksplit(const CGrid& grid, int32_t mediaLength, const KeyFrameTest& isKeyFrame);

// The kept pieces of every media row, in grid order, as extract items
// (title, date and URL of the row; position and end of the piece).
void AddKeptPieces(const CGrid& grid, CIndex& index);

// The page folders the grid's rows name.
std::vector<std::string> PageFolders(const CGrid& grid);

}  // namespace saveRules
