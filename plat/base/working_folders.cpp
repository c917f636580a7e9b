#include "plat/base/working_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "plat/base/paths.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// "<parent>/.brv-owner.<folder name>": hidden, and apart from the names
// others look for by their start.
constexpr std::string_view kOwnerPrefix = ".brv-owner.";
constexpr std::string_view kSaveSuffix = ".save.tmp";
// An owner file still being written is read as alive for this long.
constexpr time_t kYoungOwnerSeconds = 60;

std::string ReadSmall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The start of process pid in clock ticks since boot (field 22 of its stat
// line), "" when there is no such process.
std::string StartOf(pid_t pid) {
  const std::string stat = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && (fields >> field); ++i)
    if (i == 22) return field;
  return "";
}

std::string BootId() {
  std::string id = ReadSmall("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// "pid start boot": the same pid after a reboot or a reuse is another process.
std::string OwnerLine(pid_t pid) { return std::to_string(pid) + " " + StartOf(pid) + " " + BootId() + "\n"; }

bool OwnerAlive(const std::string& ownerFile, const struct stat& st) {
  std::istringstream in(ReadSmall(ownerFile));
  long pid = 0;
  std::string start, boot;
  if (!(in >> pid >> start >> boot) || pid <= 0) return std::time(nullptr) - st.st_mtime < kYoungOwnerSeconds;
  if (boot != BootId()) return false;
  return StartOf(static_cast<pid_t>(pid)) == start;
}

std::string OwnerFileOf(const std::string& folder) {
  return PathJoin(FolderOf(folder), std::string(kOwnerPrefix) + FileNameOf(folder));
}

bool WriteOwner(const std::string& folder) {
  const std::string owner = OwnerFileOf(folder);
  const int fd = ::open(owner.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = OwnerLine(::getpid());
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) ::unlink(owner.c_str());
  return ok;
}

bool OursAndNoLink(const std::string& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == ::geteuid();
}

std::mutex g_ownMutex;
std::string g_ownFolder;
pid_t g_ownPid = 0;

void RemoveOwnFolder() {
  std::lock_guard<std::mutex> lock(g_ownMutex);
  // A forked child that exits leaves its parent's folder alone.
  if (g_ownFolder.empty() || g_ownPid != ::getpid()) return;
  std::error_code ec;
  fs::remove_all(g_ownFolder, ec);
  DisownFolder(g_ownFolder);
  g_ownFolder.clear();
}

}  // namespace

std::string MakeOwnedFolder(std::string_view parent, std::string_view prefix) {
  std::error_code ec;
  fs::create_directories(std::string(parent), ec);
  std::string pattern = PathJoin(parent, std::string(prefix) + "XXXXXX");
  if (!::mkdtemp(pattern.data())) return "";
  if (!WriteOwner(pattern)) {
    ::rmdir(pattern.c_str());
    return "";
  }
  return pattern;
}

void DisownFolder(std::string_view folder) {
  const std::string path = StripTrailingSeparator(folder);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return;  // still there: its owner file stays with it
  ::unlink(OwnerFileOf(path).c_str());
}

std::string OwnWorkingFolder() {
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (!g_ownFolder.empty() && g_ownPid == ::getpid() && IsFolder(g_ownFolder)) return g_ownFolder;
  const bool first = g_ownFolder.empty();
  std::string name = "_brv_";
  const std::string exe = FileNameOf(ExecutablePath());
  for (char c : exe)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  g_ownFolder = MakeOwnedFolder(TempFolder(), name + "_");
  g_ownPid = ::getpid();
  if (first && !g_ownFolder.empty()) std::atexit(RemoveOwnFolder);
  return g_ownFolder;
}

std::string MakeOwnTempFile(std::string_view prefix, std::string_view suffix) {
  const std::string own = OwnWorkingFolder();
  if (own.empty()) return "";
  std::string pattern = PathJoin(own, std::string(prefix) + "XXXXXX" + std::string(suffix));
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return "";
  ::close(fd);
  return pattern;
}

std::string MakeOwnTempFolder(std::string_view prefix) {
  const std::string own = OwnWorkingFolder();
  if (own.empty()) return "";
  std::string pattern = PathJoin(own, std::string(prefix) + "XXXXXX");
  return ::mkdtemp(pattern.data()) ? pattern : "";
}

int RemoveOrphanedFolders(std::string_view parentView) {
  const std::string parent = parentView.empty() ? TempFolder() : std::string(parentView);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kOwnerPrefix.size() || name.compare(0, kOwnerPrefix.size(), kOwnerPrefix) != 0) continue;
    const std::string ownerFile = it->path().string();
    struct stat ownerStat {};
    if (!OursAndNoLink(ownerFile, ownerStat) || !S_ISREG(ownerStat.st_mode) || OwnerAlive(ownerFile, ownerStat))
      continue;
    const std::string folder = PathJoin(parent, name.substr(kOwnerPrefix.size()));
    struct stat folderStat {};
    std::error_code rec;
    if (OursAndNoLink(folder, folderStat) && S_ISDIR(folderStat.st_mode)) {
      fs::remove_all(folder, rec);
      if (rec) continue;
      ++removed;
    }
    ::unlink(ownerFile.c_str());
  }
  return removed;
}

int RemoveAbandonedSaves(std::string_view folderView) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(std::string(folderView), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (path.size() <= kSaveSuffix.size() ||
        path.compare(path.size() - kSaveSuffix.size(), kSaveSuffix.size(), kSaveSuffix) != 0)
      continue;
    struct stat st {};
    if (!OursAndNoLink(path, st) || !S_ISREG(st.st_mode) || !IsFile(path.substr(0, path.size() - kSaveSuffix.size())))
      continue;
    // A save in progress holds the lock; the file is only removed while
    // this holds it and it is still the file of that name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat mine {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace plat
