#pragma once
// What the project browser lists: the visible subfolders of a folder,
// symbolic links that lead to folders (the desktop's shortcuts), the local
// disks as their mount points, the desktop folder, and the desktop trash.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct FolderEntry {
  std::string name;
  bool link = false;  // a symbolic link to a folder
};

// nullopt when the folder cannot be read.  Hidden entries (a leading ".")
// and everything that is no folder (or link to one) are left out.
std::optional<std::vector<FolderEntry>> ListSubfolders(const std::string& folder);
// Mount points of local disk file systems ("/" first), from /proc/self/mounts.
std::optional<std::vector<std::string>> LocalDisks();
// Parses a mounts table: a line's mount point is listed when its device is a
// block device path of a fixed disk and its type a disk file system.
std::vector<std::string> LocalDisksOf(std::string_view mountsTable,
                                      const std::function<bool(const std::string& device)>& removable);
// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop, else home).
std::string DesktopFolder();
// Moves path to the desktop trash ($XDG_DATA_HOME/Trash) with its info
// file; False when it could not be moved.
bool MoveToTrash(const std::string& path);

}  // namespace editor
