#pragma once
// Folders of an opening: the working folder, the write test and the
// read-only bits below a working folder.
#include <string>
#include <string_view>

namespace modGlobal {

// Recreates the folder empty (twice if needed); False after the message of
// the second failure.
bool MakeFolder(std::string_view path);
// True when a file can be created in the folder.  The probe has a name of
// its own, so a user's file in that folder is never overwritten.
bool IsFolderWritable(std::string_view path);
// Gives the owner write permission on everything below the folder; False
// when the folder does not exist.
bool ClearReadOnlyAttributes(std::string_view path);
// A new, empty working folder "<temp>/_zqproj_XXXXXX" with a name no other
// program holds; "" when none could be made.
std::string NewWorkingFolder();

}  // namespace modGlobal
