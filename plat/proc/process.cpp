// posix_spawn with an argument vector; every child gets its own process
// group so that Terminate also ends what it started.
#include "plat/proc/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/base/job_thread.h"
#include "plat/base/ticks.h"

extern char** environ;

namespace plat {
namespace {

// The children let go of, reaped by one thread as they end.  Stopped at
// exit: what still runs then is left to the system to reap.
class Reaper {
 public:
  ~Reaper() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.Join();
  }

  bool Add(pid_t pid) {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopping_) return false;
    pids_.push_back(pid);
    if (!thread_.Joinable() && !thread_.Start("brv-reaper", [this] { Loop(); })) {
      pids_.pop_back();
      return false;
    }
    cv_.notify_all();
    return true;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lk(mu_);
    while (!stopping_) {
      pids_.erase(std::remove_if(pids_.begin(), pids_.end(),
                                 [](pid_t p) {
                                   int st = 0;
                                   const pid_t r = ::waitpid(p, &st, WNOHANG);
                                   // Ended, or reaped elsewhere (a SIGCHLD handler).
                                   return r == p || (r < 0 && errno != EINTR);
                                 }),
                  pids_.end());
      cv_.wait_for(lk, pids_.empty() ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(50));
    }
  }

  std::mutex mu_;  // guards pids_ and stopping_
  std::condition_variable cv_;
  std::vector<pid_t> pids_;
  bool stopping_ = false;
  JobThread thread_;  // last: joined before the rest goes
};

Reaper& TheReaper() {
  static Reaper r;
  return r;
}

}  // namespace

Process::~Process() {
  if (pid_ > 0 && !ended_) Reap(false);
}

Process::Process(Process&& o) noexcept { *this = std::move(o); }

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    if (pid_ > 0 && !ended_) Reap(false);
    pid_ = o.pid_;
    ended_ = o.ended_;
    status_ = o.status_;
    error_ = std::move(o.error_);
    o.pid_ = -1;
    o.ended_ = false;
  }
  return *this;
}

bool Process::Start(const std::vector<std::string>& argv, const StartOptions& opts) {
  return Start(argv, opts, {});
}

bool Process::Start(const std::vector<std::string>& argv, const StartOptions& opts,
                    const std::vector<PassFd>& passFds) {
  if (pid_ > 0 && !ended_) {
    error_ = "a child is still running";
    return false;
  }
  pid_ = -1;
  ended_ = false;
  status_ = 0;
  error_.clear();
  if (argv.empty() || argv[0].empty()) {
    error_ = "empty command";
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  if (opts.hidden) {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  // dup2 clears close-on-exec on the child's copy only.  A parent number
  // that is also a child number would be overwritten by an earlier dup2:
  // such a one is passed through a spare copy above them all.
  std::vector<int> spares;
  for (const PassFd& f : passFds) {
    int from = f.parent;
    for (const PassFd& g : passFds) {
      if (g.child == f.parent && &g != &f) {
        from = ::fcntl(f.parent, F_DUPFD_CLOEXEC, 64);
        if (from >= 0) spares.push_back(from);
        break;
      }
    }
    posix_spawn_file_actions_adddup2(&fa, from, f.child);
  }
  if (!opts.workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.workDir.c_str());
  // Default signal handling in the child, whatever the parent ignores.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const bool searchPath = argv[0].find('/') == std::string::npos;
  int rc = searchPath ? posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ)
                      : posix_spawn(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  for (int fd : spares) ::close(fd);
  if (rc != 0) {
    error_ = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  return true;
}

bool Process::Reap(bool block) {
  if (pid_ <= 0) return false;
  if (ended_) return true;
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    ended_ = true;
    status_ = st;
    return true;
  }
  if (r < 0) {
    // Reaped elsewhere (a SIGCHLD handler): the child is gone either way.
    ended_ = true;
    status_ = 0;
    return true;
  }
  return false;
}

bool Process::IsRunning() { return pid_ > 0 && !Reap(false); }

uint32_t Process::ExitCode() {
  if (pid_ <= 0) return 0;
  if (!Reap(false)) return kStillActive;
  if (WIFEXITED(status_)) return static_cast<uint32_t>(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) return 128u + static_cast<uint32_t>(WTERMSIG(status_));
  return 0;
}

bool Process::Wait(uint32_t timeoutMs) {
  if (pid_ <= 0) return false;
  if (timeoutMs == 0xFFFFFFFFu) return Reap(true);
  const uint64_t end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (Reap(false)) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(5);
  }
}

bool Process::Terminate() {
  if (pid_ <= 0 || ended_) return false;
  if (Reap(false)) return true;  // already ended by itself
  // The group first, so a program's own children go too; the pid alone if
  // the child has left its group.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  return Reap(true);
}

void Process::Detach() {
  if (pid_ <= 0) return;
  if (!ended_ && !Reap(false)) {
    try {
      TheReaper().Add(pid_);
    } catch (...) {
      // No memory or thread to spare: the child runs on unreaped until we exit.
    }
  }
  pid_ = -1;
  ended_ = false;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> out;
  std::string cur;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    char c = commandLine[i];
    if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
      cur += '"';
      inArg = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) out.push_back(cur);
      cur.clear();
      inArg = false;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (inArg) out.push_back(cur);
  return out;
}

bool IsOpenableTarget(const std::string& target) {
  auto starts = [&](const char* p) { return target.compare(0, std::strlen(p), p) == 0; };
  for (char c : target)
    if (static_cast<unsigned char>(c) < 0x20) return false;  // no control characters in a URL or path
  if (starts("http://") || starts("https://")) return target.size() > 8;
  if (starts("file://")) return target.size() > 7;
  struct stat st;
  return !target.empty() && target[0] == '/' && ::stat(target.c_str(), &st) == 0;
}

bool ShellOpen(const std::string& target, bool wait, std::string* error) {
  if (!IsOpenableTarget(target)) {
    if (error) *error = "not a URL or file that may be opened: " + target;
    return false;
  }
  Process p;
  if (!p.Start({"xdg-open", target}, StartOptions{true, {}})) {
    if (error) *error = p.Error();
    return false;
  }
  if (!wait) {
    p.Detach();  // the opener ends as soon as the handler runs
    return true;
  }
  p.Wait(0xFFFFFFFFu);
  uint32_t code = p.ExitCode();
  if (code != 0 && error) *error = "xdg-open ended with " + std::to_string(code);
  return code == 0;
}

}  // namespace plat
