#include "plat/wmedia/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

extern char** environ;

namespace plat::wmedia {

pid_t SpawnProgram(const std::vector<std::string>& argv, int inFd, int outFd, int thirdFd) {
  if (argv.empty()) return -1;
  // Below 4 it would be overwritten by the other inputs before it moves to 3.
  int third = thirdFd;
  if (thirdFd >= 0 && thirdFd < 4) third = ::fcntl(thirdFd, F_DUPFD_CLOEXEC, 4);
  if (thirdFd >= 0 && third < 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (inFd >= 0)
    posix_spawn_file_actions_adddup2(&fa, inFd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (third >= 0) posix_spawn_file_actions_adddup2(&fa, third, 3);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (third != thirdFd) ::close(third);
  return rc == 0 ? pid : -1;
}

bool WriteToProgram(int fd, const void* data, size_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  if (!ok) {
    const timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);  // the pending SIGPIPE of this write
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

int WaitForProgram(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ReadProgramOutput(const std::vector<std::string>& argv, std::string& out, size_t maxBytes, int timeoutMs) {
  out.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = SpawnProgram(argv, -1, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool complete = false;
  char buf[8192];
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait = static_cast<int>(left.count());
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      complete = true;
      break;
    }
    if (n < 0 || out.size() + static_cast<size_t>(n) > maxBytes) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (!complete) ::kill(pid, SIGKILL);
  const int code = WaitForProgram(pid);
  return complete && code == 0;
}

}  // namespace plat::wmedia
