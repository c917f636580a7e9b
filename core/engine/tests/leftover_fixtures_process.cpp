// The leftover fixtures made by zq_leftover_maker in a process of its own:
// a test that loads libzqLib.so must not hold the static copy beside it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/engine/tests/leftover_fixtures.h"

namespace enginetest {
namespace {

// The maker's output; aborts when it fails, as a broken fixture must not
// pass for a recovery the library got wrong.
std::string RunMaker(const char* kind, const std::string& media, int32_t ms) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const std::string msText = std::to_string(ms);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(ZQ_LEFTOVER_MAKER, ZQ_LEFTOVER_MAKER, kind, media.c_str(), msText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s %s %s %s failed\n", ZQ_LEFTOVER_MAKER, kind, media.c_str(), msText.c_str());
    std::abort();
  }
  return text;
}

}  // namespace

void RecordFinished(const std::string& media, int32_t durationMs) { RunMaker("finished", media, durationMs); }

int32_t RecordKilled(const std::string& media, int32_t feedMs) {
  return static_cast<int32_t>(std::atoi(RunMaker("killed", media, feedMs).c_str()));
}

}  // namespace enginetest
