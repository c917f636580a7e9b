#include "shared/projects/folder_places.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "shared/projects/recent_documents.h"

namespace fs = std::filesystem;

namespace editor {
namespace {

const std::set<std::string, std::less<>> kDiskTypes = {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat",
                                                      "ntfs", "ntfs3", "f2fs", "jfs", "reiserfs", "zfs"};

// Octal escapes of the mounts table ("\040" for a blank).
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The kernel's flag of the device, or of the disk a partition lies on.
bool IsRemovableDevice(const std::string& device) {
  std::error_code ec;
  const fs::path node = fs::canonical(device, ec);
  if (ec) return false;
  const fs::path sys = fs::canonical(fs::path("/sys/class/block") / node.filename(), ec);
  if (ec) return false;
  for (const fs::path& dir : {sys, sys.parent_path()}) {
    std::string flag;
    if (plat::ReadWholeFile((dir / "removable").string(), flag)) return !flag.empty() && flag[0] == '1';
  }
  return false;
}

}  // namespace

std::optional<std::vector<FolderEntry>> ListSubfolders(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<FolderEntry> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return out;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    const bool link = it->is_symlink(e2);
    if (!fs::is_directory(it->path(), e2)) continue;  // follows links: a link to a file is skipped
    out.push_back({name, link});
  }
  return out;
}

std::vector<std::string> LocalDisksOf(std::string_view table,
                                      const std::function<bool(const std::string& device)>& removable) {
  std::vector<std::string> out;
  std::istringstream in{std::string(table)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mount, type;
    if (!(fields >> device >> mount >> type)) continue;
    if (device.rfind("/dev/", 0) != 0 || device.rfind("/dev/loop", 0) == 0 || !kDiskTypes.count(type)) continue;
    if (removable && removable(device)) continue;
    mount = Unescape(mount);
    bool seen = false;
    for (const std::string& m : out) seen |= m == mount;
    if (seen) continue;
    if (mount == "/") out.insert(out.begin(), mount);
    else out.push_back(mount);
  }
  return out;
}

std::optional<std::vector<std::string>> LocalDisks() {
  std::string table;
  if (!plat::ReadWholeFile("/proc/self/mounts", table)) return std::nullopt;
  std::vector<std::string> disks = LocalDisksOf(table, IsRemovableDevice);
  // A container's root on an overlay still is the machine's disk to the user.
  if (disks.empty() || disks.front() != "/") disks.insert(disks.begin(), "/");
  return disks;
}

std::string DesktopFolder() {
  std::ifstream in(plat::PathJoin(plat::XdgConfigHome(), "user-dirs.dirs"));
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = plat::HomeFolder() + v.substr(5);
    if (!v.empty() && v[0] == '/') return plat::StripTrailingSeparator(v);
  }
  const std::string desktop = plat::PathJoin(plat::HomeFolder(), "Desktop");
  std::error_code ec;
  return fs::is_directory(desktop, ec) ? desktop : plat::HomeFolder();
}

bool MoveToTrash(const std::string& path) {
  std::error_code ec;
  const fs::path source = fs::absolute(path, ec);
  if (ec || !fs::exists(fs::symlink_status(source, ec))) return false;
  const fs::path trash = fs::path(plat::XdgDataHome()) / "Trash";
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  const std::string base = source.filename().string();
  std::string name = base;
  // The info file is made first and exclusively: it reserves the name.
  for (int n = 2;; ++n) {
    const fs::path info = trash / "info" / (name + ".trashinfo");
    if (!fs::exists(trash / "files" / name, ec)) {
      std::FILE* f = std::fopen(info.c_str(), "wx");
      if (f) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
        const std::string uri = modShell::FileUri(source.string());
        const std::string text = "[Trash Info]\nPath=" + uri.substr(7) + "\nDeletionDate=" + date + "\n";
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed) {
          fs::remove(info, ec);
          return false;
        }
        fs::rename(source, trash / "files" / name, ec);
        if (ec) {
          fs::remove(info, ec);
          return false;
        }
        return true;
      }
    }
    if (n > 10000) return false;
    name = base + "." + std::to_string(n);
  }
}

}  // namespace editor
