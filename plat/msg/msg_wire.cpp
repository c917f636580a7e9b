#include "plat/msg/msg_wire.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/base/paths.h"

namespace plat::msgimpl::wire {

std::string RuntimeFolder() { return AppRuntimeFolder(); }

bool PeerIsSameUser(int fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

int TransferAllowanceMs(size_t n) {
  // 8 MiB a second is far below what a local socket moves, even under a
  // sanitizer.
  return static_cast<int>(n / (8u << 10));
}

}  // namespace plat::msgimpl::wire
