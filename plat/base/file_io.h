#pragma once
// Whole-file reads and the safe save: write a temporary file in the same
// folder, flush it and rename it over the target.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

BRV_EXPORT bool ReadWholeFile(std::string_view path, std::string& out);
// False (and the target untouched) when any step fails.
BRV_EXPORT bool WriteFileAtomic(std::string_view path, std::string_view data);

// The permission bits of a file that takes target's place: the old file's,
// or for a new file what the user's umask leaves of 0666.  A file saved
// through a temporary copy would otherwise get the copy's bits (0600 from
// mkstemp).
BRV_EXPORT unsigned ReplacementMode(std::string_view target);
// Gives replacement the bits ReplacementMode(target) names, just before it is
// renamed over target; false when they cannot be set (a file system without
// permissions), which need not stop the save.
BRV_EXPORT bool KeepModeOf(std::string_view target, std::string_view replacement);

}  // namespace plat
