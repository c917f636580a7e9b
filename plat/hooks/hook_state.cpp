#include "plat/hooks/hook_state.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "plat/base/paths.h"

namespace plat::hooks {
namespace {

constexpr size_t kMaxStateBytes = 256;

// "pid start target mode enabled generation applied"; anything else is the
// initial state.
HookState Parse(const char* text, size_t n) {
  HookState s;
  std::string line(text, n);
  std::istringstream in(line);
  long long pid = 0, enabled = 1, mode = 0;
  unsigned long long start = 0, target = 0, gen = 0, applied = 0;
  if (!(in >> pid >> start >> target >> mode >> enabled >> gen >> applied)) return HookState{};
  if (pid < 0 || pid > 0x7fffffff || target > 0xffffffffull || gen > 0xffffffffull || applied > 0xffffffffull)
    return HookState{};
  s.holderPid = static_cast<pid_t>(pid);
  s.holderStart = start;
  s.target = static_cast<uint32_t>(target);
  s.mode = static_cast<int32_t>(mode);
  s.hotKeysEnabled = enabled != 0 ? 1 : 0;
  s.generation = static_cast<uint32_t>(gen);
  s.applied = static_cast<uint32_t>(applied);
  return s;
}

std::string Format(const HookState& s) {
  char buf[kMaxStateBytes];
  std::snprintf(buf, sizeof buf, "%d %llu %u %d %d %u %u\n", static_cast<int>(s.holderPid),
                static_cast<unsigned long long>(s.holderStart), s.target, s.mode, s.hotKeysEnabled,
                s.generation, s.applied);
  return buf;
}

HookState ReadFd(int fd) {
  char buf[kMaxStateBytes];
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return HookState{};
  return Parse(buf, static_cast<size_t>(n));
}

int OpenStateFile(int flags) {
  if (AppRuntimeFolder().empty()) return -1;
  return ::open(HookStatePath().c_str(), flags | O_CLOEXEC, 0600);
}

// Rewritten in place: the lock lives on this inode, and a rename would hand
// the next writer another file.  A cut write parses as the initial state,
// which is what a fresh login has.
bool WriteState(int fd, const HookState& s) {
  const std::string text = Format(s);
  return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

void LockWait(int fd, int op) {
  while (flock(fd, op) != 0 && errno == EINTR) {
  }
}

// The state lives as long as some process uses it.  Each user holds a
// shared lock on the users file from its first use until it ends, however
// it ends (the kernel drops the lock of a crashed process too).  A process
// that finds no other holder is the first user since the last one went,
// and starts from the initial state.
struct Users {
  std::mutex lock;
  std::string path;  // of the users file this process holds
  int fd = -1;
};

Users& ThisProcess() {
  static Users u;
  return u;
}

void JoinUsers() {
  Users& u = ThisProcess();
  std::lock_guard<std::mutex> g(u.lock);
  const std::string folder = AppRuntimeFolder();
  if (folder.empty()) return;
  const std::string path = PathJoin(folder, "hook.users");
  if (u.fd >= 0 && u.path == path) return;
  if (u.fd >= 0) ::close(u.fd);
  u.fd = -1;
  // Joins are made one at a time under the state file's own lock, so no
  // other process can slip in between the test and the shared lock.
  const int stateFd = OpenStateFile(O_RDWR | O_CREAT);
  if (stateFd < 0) return;
  LockWait(stateFd, LOCK_EX);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Should the write fail, the old state stays: no worse than before.
      [[maybe_unused]] const bool reset = WriteState(stateFd, HookState{});
    }
    LockWait(fd, LOCK_SH);
    u.fd = fd;
    u.path = path;
  }
  ::close(stateFd);
}

}  // namespace

std::string HookStatePath() { return PathJoin(PathJoin(XdgRuntimeDir(), "Brivanta5"), "hook.state"); }

HookState ReadHookState() {
  JoinUsers();
  int fd = OpenStateFile(O_RDONLY);
  if (fd < 0) return HookState{};
  LockWait(fd, LOCK_SH);
  HookState s = ReadFd(fd);
  ::close(fd);
  return s;
}

bool UpdateHookStateRaw(bool (*fn)(HookState&, void*), void* ctx) {
  JoinUsers();
  int fd = OpenStateFile(O_RDWR | O_CREAT);
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return false;
    }
  }
  HookState s = ReadFd(fd);
  bool ok = true;
  if (fn(s, ctx)) ok = WriteState(fd, s);
  ::close(fd);  // drops the lock
  return ok;
}

uint64_t ProcessStartTime(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses: fields count from the last ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after ')'; the start time is field 22.
  for (int i = 3; i < 22; ++i) {
    if (!(rest >> field)) return 0;
  }
  unsigned long long start = 0;
  if (!(rest >> start)) return 0;
  // A zombie has exited: it holds nothing any more.
  std::istringstream st(text.substr(close + 1));
  std::string state;
  st >> state;
  if (state == "Z" || state == "X") return 0;
  return start;
}

bool HolderAlive(const HookState& s) {
  if (s.holderPid <= 0) return false;
  uint64_t start = ProcessStartTime(s.holderPid);
  return start != 0 && start == s.holderStart;
}

}  // namespace plat::hooks
