#pragma once
// Working folders in the temporary folder that a killed program cannot leave
// behind for good.  Each folder made here has an owner file beside it
// (".brv-owner.<folder name>", never inside, since folders are packed whole)
// that names the process and its start; a program of the suite that starts
// removes the folders whose owner has ended.
#include <string>
#include <string_view>

#include "plat/base/export.h"

namespace plat {

// A new folder parent/<prefix>XXXXXX (mode 0700) owned by this process; ""
// when it cannot be made.
BRV_EXPORT std::string MakeOwnedFolder(std::string_view parent, std::string_view prefix);
// Forgets the owner file of a folder MakeOwnedFolder made, once the folder
// is gone (RemoveFolder does it).
BRV_EXPORT void DisownFolder(std::string_view folder);

// This process's own working folder in the temporary folder, made on first
// use and removed when the process ends normally; "" when it cannot be made.
BRV_EXPORT std::string OwnWorkingFolder();
// A new empty file <own folder>/<prefix>XXXXXX<suffix> (mkstemps); "" when
// it cannot be made.
BRV_EXPORT std::string MakeOwnTempFile(std::string_view prefix, std::string_view suffix = "");
// A new folder <own folder>/<prefix>XXXXXX (mkdtemp); "" when it cannot be made.
BRV_EXPORT std::string MakeOwnTempFolder(std::string_view prefix);

// Removes from parent (the temporary folder when "") the owned folders
// whose owner process has ended, with their owner files; never one of a
// running process.  Returns how many folders went.
BRV_EXPORT int RemoveOrphanedFolders(std::string_view parent = "");
// Removes the files "<name>.save.tmp" in folder that a killed save left:
// those that no save holds locked and whose "<name>" is beside them.
BRV_EXPORT int RemoveAbandonedSaves(std::string_view folder);

}  // namespace plat
