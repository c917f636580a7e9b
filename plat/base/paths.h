#pragma once
// Paths: '/' inside the system; both '/' and '\' are accepted on input.
#include <string>
#include <string_view>
#include "plat/base/export.h"

namespace plat {

// Replaces every '\' by '/'.
BRV_EXPORT std::string NormalizeSeparators(std::string_view path);
BRV_EXPORT bool IsSeparator(char c);

// Joins with exactly one '/' between the parts; an empty part is skipped.
BRV_EXPORT std::string PathJoin(std::string_view a, std::string_view b);

// What a name from outside may hold: a project file, an index item's URL, a
// split command file or a server reply names a file inside a folder of ours.
enum class NameShape {
  kPlainName,     // one name, no separator
  kRelativePath,  // names below the folder, joined by '/' or '\'
};
// The path inside `folder` that such a name stands for, or "" when it would
// lead elsewhere: empty, "." or "..", an absolute path, a separator in a
// plain name, a NUL, or an existing link on the way (its last part
// included) that resolves outside the folder or nowhere.  Callers treat ""
// as a missing file.  Every join of an outside name goes through here.
BRV_EXPORT std::string PathInFolder(std::string_view folder, std::string_view name,
                         NameShape shape = NameShape::kPlainName);

// "a/b/c.zq" -> folder "a/b", name "c.zq".  A path without a separator has an
// empty folder; the root "/x" has folder "/".
struct PathParts {
  std::string folder;
  std::string name;
};
BRV_EXPORT PathParts SplitPath(std::string_view path);
BRV_EXPORT std::string FolderOf(std::string_view path);
BRV_EXPORT std::string FileNameOf(std::string_view path);
// Extension with its dot (".zq"), or "" when the name has none.
BRV_EXPORT std::string ExtensionOf(std::string_view path);
BRV_EXPORT std::string ReplaceExtension(std::string_view path, std::string_view newExt);
BRV_EXPORT std::string StripExtension(std::string_view path);
// Removes trailing separators but keeps the root "/".
BRV_EXPORT std::string StripTrailingSeparator(std::string_view path);

// $TMPDIR, else /tmp; never ends with '/'.
BRV_EXPORT std::string TempFolder();

// Folder of the running executable; tests may point it elsewhere.
BRV_EXPORT std::string ProgramFolder();
BRV_EXPORT void OverrideProgramFolder(std::string_view folder);  // "" restores the real one
BRV_EXPORT std::string ExecutablePath();

BRV_EXPORT std::string HomeFolder();
BRV_EXPORT std::string XdgConfigHome();   // $XDG_CONFIG_HOME or ~/.config
BRV_EXPORT std::string XdgDataHome();     // $XDG_DATA_HOME or ~/.local/share
BRV_EXPORT std::string XdgCacheHome();    // $XDG_CACHE_HOME or ~/.cache
BRV_EXPORT std::string XdgRuntimeDir();   // $XDG_RUNTIME_DIR or a private folder under the temp folder
// XdgRuntimeDir()/Brivanta5, made (or closed again) with mode 0700: the
// folder of the window sockets, instance locks and shared state files.  ""
// when the folder is not ours, is a link, or cannot be made private.
BRV_EXPORT std::string AppRuntimeFolder();
BRV_EXPORT std::string DocumentsFolder(); // the XDG DOCUMENTS user dir, else ~/Documents
BRV_EXPORT std::string AppDataFolder();   // XdgDataHome()/Brivanta

// True when path names a regular file, or a folder; links are followed, and
// "" is neither.
BRV_EXPORT bool IsFile(const std::string& path);
BRV_EXPORT bool IsFolder(const std::string& path);

// True for a path on a network file system (NFS, SMB/CIFS, 9P, network FUSE
// mounts) and for UNC-style "//server/share" names.
BRV_EXPORT bool IsNetworkPath(std::string_view path);
// True for a path on an optical disc's file system (ISO 9660, UDF).
BRV_EXPORT bool IsOpticalPath(std::string_view path);

}  // namespace plat
