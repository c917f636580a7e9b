#pragma once
// The desktop's list of recently used documents: the freedesktop
// "recently-used.xbel" in $XDG_DATA_HOME.
#include <optional>
#include <string>
#include <string_view>

namespace modShell {

// "file://" URI of an absolute path, with every byte outside the unreserved
// set and "/" percent-escaped.
std::string FileUri(std::string_view path);
// Adds path (made absolute) to the list, or marks an entry already there as
// used again.  The list is rewritten through a temporary file; a list that
// does not parse is left alone and False is answered.
bool AddToRecentDocuments(std::string_view path, std::string_view application);
std::string RecentDocumentsFile();
// The list text with absolutePath added or marked as used again at the
// time now ("YYYY-MM-DDTHH:MM:SSZ"); an empty existing text starts a new
// list.  nullopt when existing is not a list.
std::optional<std::string> MergeRecentDocument(std::string_view existing, const std::string& absolutePath,
                                               const std::string& application, const std::string& now);

}  // namespace modShell
