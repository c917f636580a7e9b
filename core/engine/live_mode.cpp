// Live mode's one-holder lock: a lock file in the per-user runtime folder
// held with flock.  The kernel drops the lock when its holder dies, so a
// crashed holder never blocks the next one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "core/core_trace.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/live_mode.h"
#include "core/engine/recorder_context.h"
#include "plat/base/paths.h"

namespace {

std::mutex g_lock;
int g_fd = -1;

}  // namespace

std::string LiveModeLockPath() {
  return plat::PathJoin(plat::XdgRuntimeDir(), std::string("Brivanta5/") + kLiveModeLockName);
}

extern "C" {

int32_t zqdStart(int32_t arg) {
  TraceMessage("zqLib::zqdStart %d", arg);
  const std::string path = LiveModeLockPath();
  const int fd = plat::AppRuntimeFolder().empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    DebuggerOutput("CreateMutex fail");
    return 0;
  }
  // Another open file of this process counts as another holder, like a
  // second creation of a named mutex.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) DebuggerOutput("Mutex exist");
    else DebuggerOutput("CreateMutex fail");
    ::close(fd);
    return 0;
  }
  std::lock_guard hold(g_lock);
  if (g_fd >= 0) ::close(g_fd);
  g_fd = fd;
  return 1;
}

int32_t zqdStop() {
  TraceMessage("zqLib::zqdStop");
  if (TheRecorder().run.working.load()) EncoderStop(0);
  std::lock_guard hold(g_lock);
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
  return 1;
}

}  // extern "C"
