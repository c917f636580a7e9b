// Windows of other processes: found through their sockets in the user's
// runtime folder and reached with one connection per request.  Nothing
// here blocks: connect, request and reply run under one deadline, so a
// dead, stuck or full peer costs a caller at most that.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>

#include "plat/base/paths.h"
#include "plat/msg/msg_internal.h"
#include "plat/msg/msg_wire.h"

namespace plat::msgimpl {
namespace {

using namespace wire;
using Clock = std::chrono::steady_clock;

// A look-up reads this many sockets at most.
constexpr size_t kMaxCandidates = 256;
// How soon a connection refused for a full backlog is tried again.
constexpr int kRetryMs = 5;

struct ProxyTable {
  std::mutex mu;
  std::map<WindowId, std::string> proxies;  // other processes' windows
  std::map<std::string, WindowId> byPath;
};

ProxyTable& Proxies() {
  static ProxyTable* t = new ProxyTable;  // never destroyed, as the window registry
  return *t;
}

bool PidAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes a socket whose owner is gone; only files of this user.
void RemoveStale(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
}

int MsLeft(Clock::time_point deadline) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// One request to one window's socket, driven without blocking.
struct Exchange {
  enum Phase { kConnect, kConnecting, kWriting, kReading, kDone, kFailed };

  std::string path;
  std::string out;        // the request
  bool wantReply = true;  // false: done once the request is written
  Phase phase = kConnect;
  int fd = -1;
  size_t sent = 0;
  std::string in;  // the reply as it arrives
  Clock::time_point retryAt{};

  Exchange() = default;
  Exchange(const Exchange&) = delete;  // owns fd
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { CloseFd(); }
  void CloseFd() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  void Fail() {
    CloseFd();
    phase = kFailed;
  }
  bool Finished() const { return phase == kDone || phase == kFailed; }

  RepHdr Reply() const {
    RepHdr h{};
    std::memcpy(&h, in.data(), sizeof h);
    return h;
  }
  std::string ReplyData() const { return in.substr(sizeof(RepHdr)); }

  void TryConnect() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return Fail();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return Connected();
    const int e = errno;
    if (e == EINPROGRESS) {
      phase = kConnecting;
      return;
    }
    if (e == EAGAIN) {
      // The peer's backlog is full: try again shortly, within the deadline.
      CloseFd();
      retryAt = Clock::now() + std::chrono::milliseconds(kRetryMs);
      return;
    }
    if (e == ECONNREFUSED) RemoveStale(path);
    Fail();
  }

  void Connected() {
    if (!PeerIsSameUser(fd)) return Fail();
    phase = kWriting;
    Write();
  }

  void Write() {
    while (sent < out.size()) {
      ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return Fail();
      sent += static_cast<size_t>(n);
    }
    phase = wantReply ? kReading : kDone;
  }

  void Read() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return Fail();  // closed before the reply was whole
      in.append(buf, static_cast<size_t>(n));
      if (in.size() < sizeof(RepHdr)) continue;
      const RepHdr h = Reply();
      if (h.magic != kMagic || h.dataLen > kMaxReplyData) return Fail();
      const size_t whole = sizeof(RepHdr) + h.dataLen;
      if (in.size() > whole) return Fail();
      if (in.size() == whole) {
        phase = kDone;
        return;
      }
    }
  }

  // Moves on after poll reported revents on fd.
  void OnReady(short revents) {
    if (phase == kConnecting) {
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        if (err == ECONNREFUSED) RemoveStale(path);
        return Fail();
      }
      return Connected();
    }
    if (phase == kWriting) {
      if (revents & (POLLERR | POLLHUP)) return Fail();
      return Write();
    }
    if (phase == kReading) Read();
  }
};

// Drives every exchange until it is finished or the deadline has passed;
// those still open then have failed.
void RunExchanges(const std::vector<Exchange*>& all, Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    std::vector<pollfd> fds;
    std::vector<Exchange*> owners;
    int wait = MsLeft(deadline);
    bool open = false;
    for (Exchange* x : all) {
      if (x->phase == Exchange::kConnect && x->retryAt <= now) x->TryConnect();
      if (x->Finished()) continue;
      open = true;
      if (x->phase == Exchange::kConnect) {
        wait = std::min(wait, std::max(1, MsLeft(x->retryAt)));
        continue;
      }
      const short ev = x->phase == Exchange::kReading ? POLLIN : POLLOUT;
      fds.push_back({x->fd, ev, 0});
      owners.push_back(x);
    }
    if (!open || now >= deadline) break;
    int r = ::poll(fds.data(), fds.size(), wait);
    if (r < 0 && errno != EINTR) break;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents) owners[i]->OnReady(fds[i].revents);
  }
  for (Exchange* x : all)
    if (!x->Finished()) x->Fail();
}

std::string Request(uint32_t kind, uint32_t msg, uintptr_t wParam, intptr_t lParam, const COPYDATASTRUCT* cds) {
  ReqHdr h{};
  h.magic = kMagic;
  h.kind = kind;
  h.msg = msg;
  h.wParam = wParam;
  h.lParam = cds ? 0 : lParam;
  if (cds) {
    h.hasData = 1;
    h.dwData = cds->dwData;
    h.dataLen = cds->lpData ? cds->cbData : 0;
  }
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  if (h.dataLen > 0) out.append(static_cast<const char*>(cds->lpData), h.dataLen);
  return out;
}

// Waits for the reply while still running messages sent to this thread, so
// that the peer may send back to us during the call.
bool WaitReplyLoop(int fd, uint32_t timeoutMs, bool* drained) {
  auto q = CurrentQueue();
  const bool forever = timeoutMs == 0xFFFFFFFFu;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (!forever) {
      wait = MsLeft(deadline);
      if (wait <= 0) return false;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {q->wakeFd, POLLIN, 0}};
    int r = ::poll(p, 2, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) return true;
    if (p[1].revents & POLLIN) {
      uint64_t v;
      while (::read(q->wakeFd, &v, sizeof v) > 0) {
      }
      *drained = true;
      HandleSentMessages(q);
    }
  }
}

std::string ProxyPath(WindowId proxy) {
  ProxyTable& t = Proxies();
  std::lock_guard<std::mutex> lk(t.mu);
  auto it = t.proxies.find(proxy);
  return it == t.proxies.end() ? std::string() : it->second;
}

bool ParseInfo(const Exchange& x, std::string* cls, std::string* title) {
  if (x.phase != Exchange::kDone || !x.Reply().ok) return false;
  const std::string data = x.ReplyData();
  size_t nul = data.find('\0');
  if (nul == std::string::npos) return false;
  if (cls) *cls = data.substr(0, nul);
  if (title) *title = data.substr(nul + 1);
  return true;
}

bool QueryInfo(const std::string& path, std::string* cls, std::string* title) {
  Exchange x;
  x.path = path;
  x.out = Request(kInfo, 0, 0, 0, nullptr);
  RunExchanges({&x}, Clock::now() + std::chrono::milliseconds(kPeerDeadlineMs));
  return ParseInfo(x, cls, title);
}

}  // namespace

bool IsProxy(WindowId hwnd) {
  ProxyTable& t = Proxies();
  std::lock_guard<std::mutex> lk(t.mu);
  return t.proxies.count(hwnd) > 0;
}

WindowId RemoteFind(const std::string& cls, const std::string& title) {
  const std::string dir = RuntimeFolder();
  if (dir.empty()) return 0;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".sock") == 0) names.push_back(n);
    }
    ::closedir(d);
  }
  // A stable order, so that the same window wins each time.
  std::sort(names.begin(), names.end());
  const std::string me = std::to_string(::getpid()) + ".";
  std::deque<Exchange> asks;
  for (const std::string& n : names) {
    if (asks.size() == kMaxCandidates) break;
    if (n.compare(0, me.size(), me) == 0) continue;
    const std::string path = PathJoin(dir, n);
    pid_t pid = static_cast<pid_t>(std::strtol(n.c_str(), nullptr, 10));
    if (pid <= 0 || !PidAlive(pid)) {
      RemoveStale(path);
      continue;
    }
    asks.emplace_back();
    asks.back().path = path;
    asks.back().out = Request(kInfo, 0, 0, 0, nullptr);
  }
  // All peers at once: one stuck peer neither delays nor hides the others.
  std::vector<Exchange*> all;
  for (Exchange& x : asks) all.push_back(&x);
  RunExchanges(all, Clock::now() + std::chrono::milliseconds(kPeerDeadlineMs));
  for (const Exchange& x : asks) {
    std::string c, t;
    if (!ParseInfo(x, &c, &t)) continue;
    if (!cls.empty() && c != cls) continue;
    if (!title.empty() && t != title) continue;
    ProxyTable& table = Proxies();
    std::lock_guard<std::mutex> lk(table.mu);
    auto it = table.byPath.find(x.path);
    if (it != table.byPath.end()) return it->second;
    WindowId id = NewWindowId();
    table.proxies[id] = x.path;
    table.byPath[x.path] = id;
    return id;
  }
  return 0;
}

bool RemotePost(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  Exchange x;
  x.path = ProxyPath(proxy);
  if (x.path.empty()) return false;
  x.out = Request(kPost, msg, wParam, lParam, nullptr);
  RunExchanges({&x}, Clock::now() + std::chrono::milliseconds(kPeerDeadlineMs));
  return x.phase == Exchange::kDone && x.Reply().ok;
}

bool RemoteSend(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                intptr_t* result) {
  Exchange x;
  x.path = ProxyPath(proxy);
  if (x.path.empty()) return false;
  const COPYDATASTRUCT* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam) : nullptr;
  if (msg == WM_COPYDATA && (!cds || cds->cbData > kMaxData)) return false;
  x.out = Request(kSend, msg, wParam, lParam, cds);
  x.wantReply = false;
  RunExchanges({&x}, Clock::now() + std::chrono::milliseconds(kPeerDeadlineMs + TransferAllowanceMs(x.out.size())));
  if (x.phase != Exchange::kDone) return false;
  // The procedure may run as long as the caller allows.
  bool drained = false;
  const bool ready = WaitReplyLoop(x.fd, timeoutMs, &drained);
  if (drained) {
    // Posted messages seen while waiting are still queued: wake the pump.
    uint64_t one = 1;
    ssize_t n = ::write(CurrentQueue()->wakeFd, &one, sizeof one);
    (void)n;
  }
  if (!ready) return false;
  x.phase = Exchange::kReading;
  RunExchanges({&x}, Clock::now() + std::chrono::milliseconds(kPeerDeadlineMs));
  if (x.phase != Exchange::kDone || !x.Reply().ok) return false;
  if (result) *result = static_cast<intptr_t>(x.Reply().result);
  return true;
}

bool RemoteInfo(WindowId proxy, std::string* cls, std::string* title) {
  std::string path = ProxyPath(proxy);
  return !path.empty() && QueryInfo(path, cls, title);
}

}  // namespace plat::msgimpl
