#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "paths.h"
#include "ticks.h"

namespace plat {

bool ReadWholeFile(std::string_view path, std::string& out) {
  out.clear();
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

// The process's umask, read without setting it (umask() would change it for
// every thread meanwhile).
unsigned Umask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  return 022;
}

}  // namespace

unsigned ReplacementMode(std::string_view target) {
  struct stat st {};
  if (::stat(std::string(target).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return 0666 & ~Umask();
}

bool KeepModeOf(std::string_view target, std::string_view replacement) {
  return ::chmod(std::string(replacement).c_str(), ReplacementMode(target)) == 0;
}

bool WriteFileAtomic(std::string_view path, std::string_view data) {
  std::string target(path);
  std::string tmp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(GetTickCount());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Private until it has the bits it is to keep; a file system without
  // permissions (a FAT stick) keeps its own, and the save goes on.
  (void)::fchmod(fd, ReplacementMode(target));
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace plat
