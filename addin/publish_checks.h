#pragma once
// What a project must meet before the add-in hands it to a publishing
// dialog.
#include <cstdint>

class CProjectFile;

namespace addin {

// The Flash package holds no index entry longer than 13 minutes: the
// number (from 1) of the first entry that runs longer, 0 when none does.
// An entry runs to the next one's start, the last one to the project's end.
// Throws std::invalid_argument for an entry whose position is no number.
int FirstEntryTooLongForFlash(const CProjectFile& project);

}  // namespace addin
