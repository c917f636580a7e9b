// Published windows: one Unix socket per window in the user's runtime
// folder, so that other processes of the same user can find the window and
// post or send to it.  One connection carries one request.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "plat/base/paths.h"
#include "plat/msg/msg_internal.h"

namespace plat::msgimpl {
namespace {

constexpr uint32_t kMagic = 0x35565242;  // "BRV5"
constexpr uint32_t kMaxData = 64u << 20;  // a WM_COPYDATA larger than this is refused
constexpr int kIoTimeoutMs = 5000;        // for reading a request or an INFO reply

enum Kind : uint32_t { kInfo = 1, kPost = 2, kSend = 3 };

struct ReqHdr {
  uint32_t magic;
  uint32_t kind;
  uint32_t msg;
  uint32_t hasData;
  uint64_t wParam;
  int64_t lParam;
  uint64_t dwData;
  uint32_t dataLen;
  uint32_t pad;
};

struct RepHdr {
  uint32_t magic;
  uint32_t ok;
  int64_t result;
  uint32_t dataLen;
  uint32_t pad;
};

struct Published {
  int fd = -1;
  std::string path;
};

// Never destroyed: the listener thread outlives static destruction.
struct RemoteState {
  std::mutex mu;
  std::map<WindowId, Published> published;   // local windows with a socket
  std::map<WindowId, std::string> proxies;   // other processes' windows
  std::map<std::string, WindowId> proxyByPath;
  int wakePipe[2] = {-1, -1};
  bool started = false;
};

RemoteState& State() {
  static RemoteState* s = new RemoteState;
  return *s;
}

std::string RuntimeFolder() {
  std::string dir = PathJoin(XdgRuntimeDir(), "Brivanta5");
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // A folder that is not ours (or a link planted in its place) is not used.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  return dir;
}

bool PeerIsSameUser(int fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

bool FillAddr(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Waits until fd is ready for events; false on timeout or error.
bool WaitFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & (events | POLLHUP)) != 0 && !(p.revents & POLLNVAL);
  }
}

bool WriteAll(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFd(fd, POLLOUT, kIoTimeoutMs)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t len, int timeoutMs) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    if (!WaitFd(fd, POLLIN, timeoutMs)) return false;
    ssize_t n = ::recv(fd, p, len, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

void Reply(int fd, bool ok, intptr_t result, const std::string& data = {}) {
  RepHdr h{kMagic, ok ? 1u : 0u, static_cast<int64_t>(result), static_cast<uint32_t>(data.size()), 0};
  if (WriteAll(fd, &h, sizeof h) && !data.empty()) WriteAll(fd, data.data(), data.size());
}

// One request on an accepted connection.  A send is handed to the window's
// thread, which replies and closes the connection when the procedure returns.
void ServeConnection(int fd, WindowId hwnd) {
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    return;
  }
  ReqHdr h;
  if (!ReadAll(fd, &h, sizeof h, kIoTimeoutMs) || h.magic != kMagic || h.dataLen > kMaxData) {
    ::close(fd);
    return;
  }
  std::vector<uint8_t> data(h.dataLen);
  if (h.dataLen > 0 && !ReadAll(fd, data.data(), data.size(), kIoTimeoutMs)) {
    ::close(fd);
    return;
  }
  switch (h.kind) {
    case kInfo: {
      std::string cls, title;
      bool ok = LocalWindowInfo(hwnd, &cls, &title);
      Reply(fd, ok, 0, cls + std::string(1, '\0') + title);
      break;
    }
    case kPost:
      Reply(fd, h.msg != WM_COPYDATA &&
                    PostLocal(hwnd, h.msg, static_cast<uintptr_t>(h.wParam), static_cast<intptr_t>(h.lParam), 0),
            0);
      break;
    case kSend: {
      auto call = std::make_shared<SentCall>();
      call->hwnd = hwnd;
      call->msg = h.msg;
      call->wParam = static_cast<uintptr_t>(h.wParam);
      call->lParam = static_cast<intptr_t>(h.lParam);
      if (h.hasData) {
        call->hasCopyData = true;
        call->copyDwData = static_cast<uintptr_t>(h.dwData);
        call->copyBytes = std::move(data);
      }
      call->onDone = [fd](bool ok, intptr_t result) {
        Reply(fd, ok, result);
        ::close(fd);
      };
      if (!QueueSent(call)) {
        Reply(fd, false, 0);
        ::close(fd);
      }
      return;  // closed by onDone
    }
    default:
      break;
  }
  ::close(fd);
}

void ListenerThread() {
  RemoteState& s = State();
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<WindowId> ids;
    {
      std::lock_guard<std::mutex> lk(s.mu);
      fds.push_back({s.wakePipe[0], POLLIN, 0});
      ids.push_back(0);
      for (auto& [id, p] : s.published) {
        fds.push_back({p.fd, POLLIN, 0});
        ids.push_back(id);
      }
    }
    int r = ::poll(fds.data(), fds.size(), -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      char buf[64];
      while (::read(s.wakePipe[0], buf, sizeof buf) > 0) {
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      // The window may have gone (and its descriptor with it) since the
      // list was taken; accept only on a descriptor that is still its own.
      int conn = -1;
      {
        std::lock_guard<std::mutex> lk(s.mu);
        auto it = s.published.find(ids[i]);
        if (it == s.published.end() || it->second.fd != fds[i].fd) continue;
        conn = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      }
      // Read on its own thread: a peer that connects and says nothing must
      // not hold up the other windows' callers.
      if (conn >= 0) std::thread(ServeConnection, conn, ids[i]).detach();
    }
  }
}

void WakeListener() {
  RemoteState& s = State();
  char c = 1;
  ssize_t n = ::write(s.wakePipe[1], &c, 1);
  (void)n;  // a full pipe already wakes the listener
}

bool PidAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes a socket whose owner is gone; only files of this user.
void RemoveStale(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
}

// Connects to a window's socket; -1 at once when nobody listens there.
int Connect(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddr(path, &addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    if (e == ECONNREFUSED) RemoveStale(path);
    return -1;
  }
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits for a reply while still running messages sent to this thread, so
// that the peer may send back to us during the call.
bool WaitReplyLoop(int fd, uint32_t timeoutMs, bool* drained) {
  auto q = CurrentQueue();
  const bool forever = timeoutMs == 0xFFFFFFFFu;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = static_cast<int>(left.count());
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

bool WaitReply(int fd, uint32_t timeoutMs, RepHdr* rep, std::string* data) {
  bool drained = false;
  bool ready = WaitReplyLoop(fd, timeoutMs, &drained);
  if (drained) {
    // Posted messages seen while waiting are still queued: wake the pump.
    uint64_t one = 1;
    ssize_t n = ::write(CurrentQueue()->wakeFd, &one, sizeof one);
    (void)n;
  }
  if (!ready) return false;
  if (!ReadAll(fd, rep, sizeof *rep, kIoTimeoutMs) || rep->magic != kMagic) return false;
  if (rep->dataLen > kMaxData) return false;
  data->resize(rep->dataLen);
  return rep->dataLen == 0 || ReadAll(fd, data->data(), data->size(), kIoTimeoutMs);
}

bool Request(const std::string& path, uint32_t kind, uint32_t msg, uintptr_t wParam, intptr_t lParam,
             const COPYDATASTRUCT* cds, uint32_t timeoutMs, RepHdr* rep, std::string* data) {
  if (cds && cds->cbData > kMaxData) return false;
  int fd = Connect(path);
  if (fd < 0) return false;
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
  bool ok = WriteAll(fd, &h, sizeof h) && (h.dataLen == 0 || WriteAll(fd, cds->lpData, h.dataLen)) &&
            WaitReply(fd, timeoutMs, rep, data);
  ::close(fd);
  return ok;
}

std::string ProxyPath(WindowId proxy) {
  RemoteState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.proxies.find(proxy);
  return it == s.proxies.end() ? std::string() : it->second;
}

bool QueryInfo(const std::string& path, std::string* cls, std::string* title) {
  RepHdr rep;
  std::string data;
  if (!Request(path, kInfo, 0, 0, 0, nullptr, kIoTimeoutMs, &rep, &data) || !rep.ok) return false;
  size_t nul = data.find('\0');
  if (nul == std::string::npos) return false;
  if (cls) *cls = data.substr(0, nul);
  if (title) *title = data.substr(nul + 1);
  return true;
}

}  // namespace

bool RemotePublish(WindowId hwnd) {
  RemoteState& s = State();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    if (s.published.count(hwnd)) return true;
  }
  const std::string dir = RuntimeFolder();
  if (dir.empty()) return false;
  const std::string base = std::to_string(::getpid()) + "." + std::to_string(hwnd);
  const std::string path = PathJoin(dir, base + ".sock");
  const std::string tmp = PathJoin(dir, base + ".new");
  sockaddr_un addr;
  if (!FillAddr(tmp, &addr) || !FillAddr(path, &addr)) return false;
  FillAddr(tmp, &addr);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ::unlink(tmp.c_str());
  // Bound and listening before it appears under its real name, so that a
  // refused connection always means a dead owner.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lk(s.mu);
  if (!s.started) {
    if (::pipe2(s.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    std::thread(ListenerThread).detach();
    s.started = true;
  }
  s.published[hwnd] = Published{fd, path};
  WakeListener();
  return true;
}

void RemoteUnpublish(WindowId hwnd) {
  RemoteState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.published.find(hwnd);
  if (it == s.published.end()) return;
  ::unlink(it->second.path.c_str());
  ::close(it->second.fd);
  s.published.erase(it);
  WakeListener();
}

bool IsProxy(WindowId hwnd) {
  RemoteState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.proxies.count(hwnd) > 0;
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
  const std::string me = std::to_string(::getpid()) + ".";
  for (const std::string& n : names) {
    if (n.compare(0, me.size(), me) == 0) continue;
    const std::string path = PathJoin(dir, n);
    pid_t pid = static_cast<pid_t>(std::strtol(n.c_str(), nullptr, 10));
    if (pid <= 0 || !PidAlive(pid)) {
      RemoveStale(path);
      continue;
    }
    std::string c, t;
    if (!QueryInfo(path, &c, &t)) continue;
    if (!cls.empty() && c != cls) continue;
    if (!title.empty() && t != title) continue;
    RemoteState& s = State();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.proxyByPath.find(path);
    if (it != s.proxyByPath.end()) return it->second;
    WindowId id = NewWindowId();
    s.proxies[id] = path;
    s.proxyByPath[path] = id;
    return id;
  }
  return 0;
}

bool RemotePost(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  std::string path = ProxyPath(proxy);
  if (path.empty()) return false;
  RepHdr rep;
  std::string data;
  return Request(path, kPost, msg, wParam, lParam, nullptr, kIoTimeoutMs, &rep, &data) && rep.ok;
}

bool RemoteSend(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                intptr_t* result) {
  std::string path = ProxyPath(proxy);
  if (path.empty()) return false;
  const COPYDATASTRUCT* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lParam) : nullptr;
  if (msg == WM_COPYDATA && !cds) return false;
  RepHdr rep;
  std::string data;
  if (!Request(path, kSend, msg, wParam, lParam, cds, timeoutMs, &rep, &data) || !rep.ok) return false;
  if (result) *result = static_cast<intptr_t>(rep.result);
  return true;
}

bool RemoteInfo(WindowId proxy, std::string* cls, std::string* title) {
  std::string path = ProxyPath(proxy);
  return !path.empty() && QueryInfo(path, cls, title);
}

}  // namespace plat::msgimpl
