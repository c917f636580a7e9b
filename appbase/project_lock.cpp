#include "appbase/project_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "appbase/common_text.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace modProjectLock {
namespace {

// The project this program has open: its lock file and the locked
// descriptor, or -1 while it is the guest of the program that started it.
// Only the user-interface thread opens projects.
struct Open {
  std::string file;
  int fd = -1;
};
Open g_open;

std::string FullPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  // Links and "..": one project, one name.
  const fs::path real = fs::weakly_canonical(p, ec);
  return (ec ? p.lexically_normal() : real).string();
}

std::string Hex64(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

long ParentOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // "pid (name) state ppid ...": the name may hold blanks and brackets.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  long ppid = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) return 0;
  return ppid;
}

// True when pid started this process, itself or through a launcher.
bool IsAncestor(long pid) {
  long p = static_cast<long>(::getppid());
  for (int depth = 0; p > 1 && depth < 64; ++depth, p = ParentOf(p))
    if (p == pid) return true;
  return false;
}

std::string ProgramName() {
  const std::string title = ui::ProgramTitle();
  const std::string exe = plat::FileNameOf(plat::ExecutablePath());
  if (title.empty()) return exe;
  // The export tool's title is the product's name: the program says which.
  if (title == modLanguage::kProductName && !exe.empty() && exe != title) return title + " (" + exe + ")";
  return title;
}

void WriteHolder(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n" + ProgramName() + "\n";
  if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    ::fsync(fd);
}

Holder ReadHolder(int fd) {
  Holder h;
  // The holder writes its name right after it took the lock.
  for (int attempt = 0; attempt < 10; ++attempt) {
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
      const std::string text(buf, static_cast<size_t>(n));
      const size_t nl = text.find('\n');
      const size_t end = nl == std::string::npos ? std::string::npos : text.find('\n', nl + 1);
      if (end != std::string::npos) {
        h.pid = std::strtol(text.c_str(), nullptr, 10);
        h.program = text.substr(nl + 1, end - nl - 1);
        return h;
      }
    }
    plat::Sleep(20);
  }
  return h;
}

}  // namespace

std::string LockFileOf(const std::string& mediaFile) {
  const std::string runtime = plat::AppRuntimeFolder();
  if (runtime.empty() || mediaFile.empty()) return "";
  const std::string folder = plat::PathJoin(runtime, "projects");
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : FullPath(mediaFile)) h = (h ^ c) * 1099511628211ull;
  return plat::PathJoin(folder, Hex64(h) + ".lock");
}

std::optional<Holder> Take(const std::string& mediaFile) {
  const std::string file = LockFileOf(mediaFile);
  if (file.empty()) return std::nullopt;
  if (file == g_open.file) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    const Holder h = held ? ReadHolder(fd) : Holder{};
    ::close(fd);
    if (!held) return std::nullopt;
    if (h.pid <= 0 || !IsAncestor(h.pid)) return h;
    Release();
    g_open.file = file;
    return std::nullopt;
  }
  WriteHolder(fd);
  Release();
  g_open = {file, fd};
  return std::nullopt;
}

void Release() {
  if (g_open.fd >= 0) ::close(g_open.fd);
  g_open = {};
}

std::string InUseText(const std::string& mediaFile, const Holder& holder) {
  std::string who = holder.program.empty() ? std::string("another program") : holder.program;
  if (holder.pid > 0) who += " (process " + std::to_string(holder.pid) + ")";
  std::string text = modLanguage::GetLangText(
      "frmCommon", "msgProjectInUse",
      "The project \"%s1\" is already open in %s2.\nA project is open in one program at a time, so that no "
      "program saves over another's work. Please close it there first.");
  modGlobal::ReplaceAll(text, "%s2", who);
  modGlobal::ReplaceAll(text, "%s1", mediaFile);
  return text;
}

bool TakeOrSay(const std::string& mediaFile) {
  const std::optional<Holder> holder = Take(mediaFile);
  if (!holder) return true;
  ui::MsgBox(InUseText(mediaFile, *holder), ui::vbExclamation);
  return false;
}

}  // namespace modProjectLock
