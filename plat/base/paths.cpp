#include "paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace plat {
namespace {

std::mutex g_mutex;
std::string g_programFolder;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

bool IsNetworkFuseSubtype(const std::string& fstype) {
  static const char* kNetwork[] = {"fuse.sshfs", "fuse.davfs", "fuse.rclone", "fuse.s3fs", "fuse.gvfsd-fuse",
                                   "fuse.smbnetfs", "fuse.curlftpfs"};
  for (const char* n : kNetwork)
    if (fstype == n) return true;
  return false;
}

// File-system type of the mount holding path, from mountinfo (longest match).
std::string MountTypeOf(const std::string& path) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line, best, bestType;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string id, parent, dev, root, mountPoint, tok;
    ls >> id >> parent >> dev >> root >> mountPoint;
    while (ls >> tok && tok != "-") {
    }
    std::string fstype;
    ls >> fstype;
    bool under = path == mountPoint || mountPoint == "/" ||
                 (path.compare(0, mountPoint.size(), mountPoint) == 0 && path.size() > mountPoint.size() &&
                  path[mountPoint.size()] == '/');
    if (under && mountPoint.size() >= best.size()) {
      best = mountPoint;
      bestType = fstype;
    }
  }
  return bestType;
}

bool IsPrivateFolder(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string NormalizeSeparators(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string StripTrailingSeparator(std::string_view path) {
  std::string s = NormalizeSeparators(path);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string PathJoin(std::string_view a, std::string_view b) {
  std::string left = NormalizeSeparators(a);
  std::string right = NormalizeSeparators(b);
  if (left.empty()) return right;
  if (right.empty()) return left;
  while (!left.empty() && left.back() == '/') left.pop_back();
  size_t start = 0;
  while (start < right.size() && right[start] == '/') ++start;
  return left + "/" + right.substr(start);
}

namespace {

bool IsWithin(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The components of an outside name, or false when its shape is refused.
bool NameComponents(std::string_view name, NameShape shape, std::vector<std::string>& out) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  const std::string s = NormalizeSeparators(name);
  if (shape == NameShape::kPlainName && s.find('/') != std::string::npos) return false;
  if (s[0] == '/') return false;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    if (part == "." || part == "..") return false;
    if (!part.empty()) out.push_back(std::move(part));
    start = end + 1;
  }
  return !out.empty();
}

}  // namespace

std::string PathInFolder(std::string_view folderView, std::string_view name, NameShape shape) {
  std::vector<std::string> parts;
  if (folderView.empty() || !NameComponents(name, shape, parts)) return "";
  const std::string folder = StripTrailingSeparator(folderView);
  std::string path = folder;
  // Links already on disk are followed the way the later open would follow
  // them: each must land inside the folder's real place.
  char real[PATH_MAX];
  const bool folderExists = ::realpath(folder.c_str(), real) != nullptr;
  const std::string root = folderExists ? std::string(real) : std::string();
  bool onDisk = folderExists;
  for (const std::string& part : parts) {
    path = PathJoin(path, part);
    if (!onDisk) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return "";
      onDisk = false;
      continue;
    }
    if (S_ISLNK(st.st_mode) && (!::realpath(path.c_str(), real) || !IsWithin(real, root))) return "";
  }
  return path;
}

PathParts SplitPath(std::string_view path) {
  std::string s = NormalizeSeparators(path);
  size_t pos = s.rfind('/');
  if (pos == std::string::npos) return {"", s};
  return {pos == 0 ? "/" : s.substr(0, pos), s.substr(pos + 1)};
}

std::string FolderOf(std::string_view path) { return SplitPath(path).folder; }
std::string FileNameOf(std::string_view path) { return SplitPath(path).name; }

std::string ExtensionOf(std::string_view path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

std::string StripExtension(std::string_view path) {
  std::string s = NormalizeSeparators(path);
  std::string ext = ExtensionOf(s);
  return s.substr(0, s.size() - ext.size());
}

std::string ReplaceExtension(std::string_view path, std::string_view newExt) {
  return StripExtension(path) + std::string(newExt);
}

std::string TempFolder() {
  std::string t = Env("TMPDIR");
  if (t.empty()) t = "/tmp";
  return StripTrailingSeparator(t);
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_programFolder.empty()) return g_programFolder;
  }
  return FolderOf(ExecutablePath());
}

void OverrideProgramFolder(std::string_view folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_programFolder = StripTrailingSeparator(folder);
}

std::string HomeFolder() {
  std::string h = Env("HOME");
  if (!h.empty()) return StripTrailingSeparator(h);
  if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/";
}

std::string XdgConfigHome() {
  std::string v = Env("XDG_CONFIG_HOME");
  return v.empty() ? PathJoin(HomeFolder(), ".config") : StripTrailingSeparator(v);
}

std::string XdgDataHome() {
  std::string v = Env("XDG_DATA_HOME");
  return v.empty() ? PathJoin(HomeFolder(), ".local/share") : StripTrailingSeparator(v);
}

std::string XdgCacheHome() {
  std::string v = Env("XDG_CACHE_HOME");
  return v.empty() ? PathJoin(HomeFolder(), ".cache") : StripTrailingSeparator(v);
}

std::string XdgRuntimeDir() {
  std::string v = Env("XDG_RUNTIME_DIR");
  if (!v.empty()) return StripTrailingSeparator(v);
  // Sockets of our windows live here: a folder under the shared temp folder
  // is used only when it is really ours and closed to others.
  std::string dir = PathJoin(TempFolder(), "brivanta-runtime-" + std::to_string(getuid()));
  ::mkdir(dir.c_str(), 0700);
  if (IsPrivateFolder(dir)) return dir;
  std::string cache = PathJoin(HomeFolder(), ".cache");
  ::mkdir(cache.c_str(), 0700);
  dir = PathJoin(cache, "brivanta-runtime");
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::string AppRuntimeFolder() {
  const std::string dir = PathJoin(XdgRuntimeDir(), "Brivanta5");
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  // Not a link, and ours.  One that others could only read (as an older
  // version made it) is closed again; one that others may write to (they
  // could have planted or swapped sockets there) is not used.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok ? dir : "";
}

std::string DocumentsFolder() {
  // The same file xdg-user-dir reads: XDG_DOCUMENTS_DIR="$HOME/..."
  std::ifstream in(PathJoin(XdgConfigHome(), "user-dirs.dirs"));
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = HomeFolder() + v.substr(5);
    if (!v.empty() && v[0] == '/') return StripTrailingSeparator(v);
  }
  return PathJoin(HomeFolder(), "Documents");
}

std::string AppDataFolder() { return PathJoin(XdgDataHome(), "Brivanta"); }

// The file system of the path, or of its nearest existing folder: a file
// not yet written still lives on the mount of its folder.
static bool StatfsOfNearest(std::string_view path, struct statfs& fs, std::string& probe) {
  probe = NormalizeSeparators(path);
  while (!probe.empty() && ::statfs(probe.c_str(), &fs) != 0) {
    std::string up = FolderOf(probe);
    if (up == probe) return false;
    probe = up;
  }
  return !probe.empty();
}

bool IsOpticalPath(std::string_view path) {
  struct statfs fs {};
  std::string probe;
  if (!StatfsOfNearest(path, fs, probe)) return false;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == 0x9660 /* ISO 9660 */ || type == 0x15013346 /* UDF */;
}

bool IsNetworkPath(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  struct statfs fs {};
  std::string probe;
  if (!StatfsOfNearest(path, fs, probe)) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:       // NFS
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
    case 0x517B:       // SMB
    case 0x01021997:   // 9P
    case 0x564C:       // NCP
    case 0x6B414653:   // AFS
    case 0x00C36400:   // Ceph
      return true;
    case 0x65735546: {  // FUSE: depends on what serves it
      char real[PATH_MAX];
      std::string abs = ::realpath(probe.c_str(), real) ? std::string(real) : probe;
      return IsNetworkFuseSubtype(MountTypeOf(abs));
    }
    default:
      return false;
  }
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat
