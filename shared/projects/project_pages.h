#pragma once
// A project's page and attachment folders ("html" + number) and their
// thumbnails live in a folder beside its ".qvm", named like it with ".pages"
// appended.  Opening copies them into the working folder; every save writes
// them back as a new copy beside that is swapped in whole; the import and the
// export read them there.
#include <string>
#include <string_view>
#include <vector>

namespace modPages {

std::string PagesFolderOf(std::string_view mediaFile);
// A page folder's name as a project may give it: letters, digits, "_" and
// "-" only, so that it never names a path outside its folder.
bool IsPlainFolderName(std::string_view name);
// The page folder a row's URL names (the part before the first "/"), or ""
// when that part is not a plain folder name.
std::string PageFolderOfUrl(std::string_view url);
// The page folders the URLs name, each once.
std::vector<std::string> PageFoldersOf(const std::vector<std::string>& urls);

// Copies the page folders and their thumbnails from beside mediaFile into
// the working folder.  Links are neither followed nor copied.
void CopyPagesIn(const std::string& mediaFile, const std::string& workingFolder);

// Writes the named page folders of sourceFolder, with their thumbnails, as
// the pages folder beside mediaFile.  Folders the old pages folder holds
// beyond them are kept in the new one (keepOld), so that the project file
// still embedded in the old ".qvm" finds its pages until the new ".qvm" is
// in place; PrunePages then drops them.  False when the new copy could not
// be made (the old folder is then as it was).
bool WritePages(const std::string& sourceFolder, const std::string& mediaFile, const std::vector<std::string>& names,
                bool keepOld);
// Removes the folders and thumbnails of the pages folder that names does not
// hold, and the pages folder itself when nothing is left.
void PrunePages(const std::string& mediaFile, const std::vector<std::string>& names);

// Copies a folder with its regular files and subfolders; links are skipped.
bool CopyFolderPlain(const std::string& source, const std::string& target);

}  // namespace modPages
