#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "plat/base/paths.h"

extern char** environ;

namespace testsupport {
namespace {
std::map<std::string, ChildMain>& Registry() {
  static std::map<std::string, ChildMain> r;
  return r;
}
}  // namespace

bool RegisterChild(const std::string& name, ChildMain fn) {
  Registry()[name] = std::move(fn);
  return true;
}

int DispatchChild(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "--child") != 0) return -1;
  auto it = Registry().find(argv[2]);
  if (it == Registry().end()) return 127;
  std::vector<std::string> args(argv + 3, argv + argc);
  return it->second(args);
}

Child::~Child() {
  if (pid_ <= 0) return;
  // A test that stopped at a failed assertion can leave an endless child
  // behind: give it a while to end on its own, then end it, never hang.
  for (int i = 0; i < 1000; ++i) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) break;
    if (i == 999) ::kill(pid_, SIGKILL);
    ::usleep(10000);
  }
  Wait();
}

Child::Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)), outFd_(std::exchange(o.outFd_, -1)) {}

Child& Child::operator=(Child&& o) noexcept {
  if (this != &o) {
    if (pid_ > 0) Wait();
    pid_ = std::exchange(o.pid_, -1);
    outFd_ = std::exchange(o.outFd_, -1);
  }
  return *this;
}

bool Child::Start(const std::string& name, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::string exe = plat::ExecutablePath();
  std::vector<std::string> all = {exe, "--child", name};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    pid_ = -1;
    return false;
  }
  outFd_ = fds[0];
  return true;
}

int Child::Wait(std::string* out) {
  if (pid_ <= 0) return -1;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(outFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(outFd_);
  outFd_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunChild(const std::string& name, const std::vector<std::string>& args, std::string* out) {
  Child c;
  if (!c.Start(name, args)) return -1;
  return c.Wait(out);
}

}  // namespace testsupport
