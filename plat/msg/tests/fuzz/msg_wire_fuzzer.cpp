// What any program of this user may write to a published window's socket:
// the input goes over a real connection to this process's own published
// window, whose thread keeps handling messages meanwhile.  Every request
// must be answered or dropped within the listener's deadline; the window
// procedure sees only what the wire may carry.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "plat/msg/msg_wire.h"

namespace {

std::string g_socket;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  char templ[] = "/tmp/msgwire-fuzz-XXXXXX";
  if (!::mkdtemp(templ)) std::abort();
  ::chmod(templ, 0700);
  ::setenv("XDG_RUNTIME_DIR", templ, 1);
  const plat::WindowId w =
      plat::CreateWindow("FuzzTarget", "FuzzTargetWin", [](plat::WindowId, uint32_t msg, uintptr_t, intptr_t lp) {
        if (msg == plat::WM_COPYDATA && lp) {
          const auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lp);
          if (cds->cbData > plat::msgimpl::wire::kMaxData || (cds->cbData > 0 && !cds->lpData)) std::abort();
          // Touch every byte handed over: it must all be readable.
          volatile uint8_t sum = 0;
          for (uint32_t i = 0; i < cds->cbData; ++i) sum = sum + static_cast<const uint8_t*>(cds->lpData)[i];
        }
        return intptr_t{1};
      });
  if (!w || !plat::PublishWindow(w)) std::abort();
  for (const auto& e : std::filesystem::recursive_directory_iterator(templ))
    if (e.path().extension() == ".sock") g_socket = e.path().string();
  if (g_socket.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, g_socket.c_str(), sizeof a.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  size_t sent = 0;
  bool closedWrite = false;
  // The listener gives a peer 2 s (plus an allowance for its data).
  const uint64_t until = plat::GetTickCount64() + 4000 + plat::msgimpl::wire::TransferAllowanceMs(size);
  char buf[4096];
  for (;;) {
    if (plat::GetTickCount64() > until) std::abort();  // a request the listener never let go
    if (sent < size) {
      const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) sent = size;  // the listener dropped us
    } else if (!closedWrite) {
      ::shutdown(fd, SHUT_WR);
      closedWrite = true;
    }
    plat::PumpMessages();
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5) > 0) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
    }
  }
  ::close(fd);
  plat::PumpMessages();
  return 0;
}
