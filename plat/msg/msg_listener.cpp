// Published windows: one Unix socket per window in the user's runtime
// folder, served by one listener thread for the process.  Requests are read
// as their bytes arrive, never allocated ahead of them beyond a bound for
// one peer and for all peers, and only so many connections are served at
// once; a send is handed to the window's thread, which tells the listener
// when the procedure has returned.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <thread>

#include "plat/base/job_thread.h"
#include "plat/base/paths.h"
#include "plat/msg/msg_internal.h"
#include "plat/msg/msg_wire.h"

namespace plat::msgimpl {
namespace {

using namespace wire;
using Clock = std::chrono::steady_clock;

// Connections served at once; beyond that the longest-waiting unfinished
// request makes way for a new one.
constexpr size_t kMaxConnections = 32;
// Request bytes all peers together may have this process hold, announced
// or received, until their calls are done.
constexpr size_t kMaxHeldBytes = 96u << 20;
// A peer has this long to deliver its whole request (plus an allowance for
// its data).
constexpr int kRequestDeadlineMs = 2000;
// Messages a peer may leave queued for one thread; more are refused, as a
// full queue refuses them elsewhere.
constexpr size_t kMaxQueuedFromPeers = 10000;

struct Published {
  int fd = -1;
  std::string path;
};

struct Conn {
  int fd = -1;
  WindowId hwnd = 0;
  ReqHdr hdr{};
  size_t hdrGot = 0;
  std::vector<uint8_t> data;
  size_t held = 0;  // bytes counted against kMaxHeldBytes
  Clock::time_point deadline;
  uint64_t order = 0;  // accept order: the smallest has waited longest
  bool busy = false;   // a send in the window's thread
};

struct Done {
  uint64_t conn;
  bool ok;
  intptr_t result;
};

// Never destroyed: window threads still finish sends at exit.
struct ListenerState {
  std::mutex mu;  // guards published, done and started
  std::map<WindowId, Published> published;
  std::deque<Done> done;  // sends finished by window threads
  int wakePipe[2] = {-1, -1};
  bool started = false;
  std::atomic<bool> stopping{false};  // the process is exiting
};

ListenerState& State() {
  static ListenerState* s = new ListenerState;
  return *s;
}

bool FillAddr(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void WakeListener() {
  char c = 1;
  ssize_t n = ::write(State().wakePipe[1], &c, 1);
  (void)n;  // a full pipe already wakes the listener
}

// Replies are small and the first thing written on a fresh connection: the
// socket buffer takes them whole, or the peer is not worth waiting for.
void Reply(int fd, bool ok, intptr_t result, const std::string& data = {}) {
  RepHdr h{kMagic, ok ? 1u : 0u, static_cast<int64_t>(result), static_cast<uint32_t>(data.size()), 0};
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out += data;
  ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)n;
}

// The listener's own tables, touched by its thread only.
class Listener {
 public:
  void Run() {
    while (!State().stopping.load()) {
      try {
        Step();
      } catch (...) {
        // An allocation that failed for one request; that request is gone,
        // the others go on.
        DropIdleConnections();
      }
    }
  }

 private:
  void Step() {
    std::vector<pollfd> fds;
    std::vector<WindowId> listenIds;
    std::vector<uint64_t> connIds;
    fds.push_back({State().wakePipe[0], POLLIN, 0});
    {
      std::lock_guard<std::mutex> lk(State().mu);
      for (auto& [id, p] : State().published) {
        fds.push_back({p.fd, POLLIN, 0});
        listenIds.push_back(id);
      }
    }
    const size_t firstConn = fds.size();
    for (auto& [id, c] : conns_) {
      if (c.busy) continue;
      fds.push_back({c.fd, POLLIN, 0});
      connIds.push_back(id);
    }
    int r = ::poll(fds.data(), fds.size(), WaitMs());
    if (r < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char buf[64];
      while (::read(State().wakePipe[0], buf, sizeof buf) > 0) {
      }
    }
    FinishDoneSends();
    for (size_t i = firstConn; i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(connIds[i - firstConn]);
    // A few at a time from each window, so that a flood on one backlog
    // drains quickly and other windows still get their turn.
    for (size_t i = 1; i < firstConn; ++i)
      if (fds[i].revents & POLLIN)
        for (int k = 0; k < 16 && Accept(listenIds[i - 1], fds[i].fd); ++k) {
        }
    CloseLate();
  }

  int WaitMs() const {
    auto next = Clock::time_point::max();
    for (auto& [id, c] : conns_)
      if (!c.busy) next = std::min(next, c.deadline);
    if (next == Clock::time_point::max()) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
  }

  // False when nothing more waits to be accepted.
  bool Accept(WindowId hwnd, int listenFd) {
    int fd = -1;
    {
      // The window may have gone (and its descriptor with it) since the
      // list was taken; accept only on a descriptor that is still its own.
      std::lock_guard<std::mutex> lk(State().mu);
      auto it = State().published.find(hwnd);
      if (it == State().published.end() || it->second.fd != listenFd) return false;
      fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
    if (fd < 0) return false;
    if (!PeerIsSameUser(fd)) {
      ::close(fd);
      return true;
    }
    if (conns_.size() >= kMaxConnections && !MakeRoom()) {
      ::close(fd);
      return true;
    }
    const uint64_t id = nextConn_++;
    Conn& c = conns_[id];
    c.fd = fd;
    c.hwnd = hwnd;
    c.order = id;
    c.deadline = Clock::now() + std::chrono::milliseconds(kRequestDeadlineMs);
    // A caller writes its request right after connecting: it is often here
    // already.
    ReadFrom(id);
    return true;
  }

  // Closes the unfinished request that has waited longest; false when every
  // connection waits on a window procedure.
  bool MakeRoom() {
    auto victim = conns_.end();
    for (auto it = conns_.begin(); it != conns_.end(); ++it)
      if (!it->second.busy && (victim == conns_.end() || it->second.order < victim->second.order)) victim = it;
    if (victim == conns_.end()) return false;
    Close(victim);
    return true;
  }

  void Close(std::map<uint64_t, Conn>::iterator it) {
    ::close(it->second.fd);
    held_ -= it->second.held;
    conns_.erase(it);
  }

  void DropIdleConnections() {
    for (auto it = conns_.begin(); it != conns_.end();) {
      auto next = std::next(it);
      if (!it->second.busy) Close(it);
      it = next;
    }
  }

  void CloseLate() {
    const auto now = Clock::now();
    for (auto it = conns_.begin(); it != conns_.end();) {
      auto next = std::next(it);
      if (!it->second.busy && it->second.deadline <= now) Close(it);
      it = next;
    }
  }

  // Reads what has arrived; handles the request once it is whole.
  void ReadFrom(uint64_t id) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = it->second;
    for (;;) {
      char* into;
      size_t room;
      if (c.hdrGot < sizeof c.hdr) {
        into = reinterpret_cast<char*>(&c.hdr) + c.hdrGot;
        room = sizeof c.hdr - c.hdrGot;
      } else {
        if (c.data.size() == c.hdr.dataLen) break;
        // Grows with what arrives; the announced length is only a bound.
        const size_t have = c.data.size();
        const size_t step = std::min<size_t>(c.hdr.dataLen - have, std::max<size_t>(have, 64u << 10));
        c.data.resize(have + step);
        ssize_t n = ::recv(c.fd, c.data.data() + have, step, 0);
        c.data.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n > 0) continue;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        Close(it);  // gone before its request was whole
        return;
      }
      ssize_t n = ::recv(c.fd, into, room, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n <= 0) {
        Close(it);
        return;
      }
      c.hdrGot += static_cast<size_t>(n);
      if (c.hdrGot == sizeof c.hdr && !Admit(c)) {
        Close(it);
        return;
      }
    }
    Handle(it);
  }

  // Checks a whole header and counts what it announces.
  bool Admit(Conn& c) {
    const ReqHdr& h = c.hdr;
    if (h.magic != kMagic || h.dataLen > kMaxData) return false;
    if (h.kind != kInfo && h.kind != kPost && h.kind != kSend) return false;
    if (h.dataLen > 0 && !(h.kind == kSend && h.hasData)) return false;
    const size_t want = sizeof h + h.dataLen;
    if (held_ + want > kMaxHeldBytes) return false;
    held_ += want;
    c.held = want;
    c.deadline += std::chrono::milliseconds(TransferAllowanceMs(h.dataLen));
    return true;
  }

  void Handle(std::map<uint64_t, Conn>::iterator it) {
    Conn& c = it->second;
    const ReqHdr& h = c.hdr;
    switch (h.kind) {
      case kInfo: {
        std::string cls, title;
        bool ok = LocalWindowInfo(c.hwnd, &cls, &title);
        std::string data = cls + std::string(1, '\0') + title;
        if (data.size() > kMaxReplyData) data.resize(kMaxReplyData);
        Reply(c.fd, ok, 0, data);
        break;
      }
      case kPost:
        Reply(c.fd,
              h.msg != WM_COPYDATA && PostLocal(c.hwnd, h.msg, static_cast<uintptr_t>(h.wParam),
                                                static_cast<intptr_t>(h.lParam), 0, kMaxQueuedFromPeers),
              0);
        break;
      case kSend: {
        auto call = std::make_shared<SentCall>();
        call->hwnd = c.hwnd;
        call->msg = h.msg;
        call->wParam = static_cast<uintptr_t>(h.wParam);
        call->lParam = static_cast<intptr_t>(h.lParam);
        if (h.msg == WM_COPYDATA) {
          // Whatever the peer claims, the procedure gets a structure over
          // the bytes that came (perhaps none), never the peer's lParam.
          call->hasCopyData = true;
          call->lParam = 0;
          call->copyDwData = static_cast<uintptr_t>(h.dwData);
          call->copyBytes = std::move(c.data);
        }
        const uint64_t id = it->first;
        call->onDone = [id](bool ok, intptr_t result) {
          {
            std::lock_guard<std::mutex> lk(State().mu);
            State().done.push_back({id, ok, result});
          }
          WakeListener();
        };
        c.busy = true;
        if (!QueueSent(call)) {
          Reply(c.fd, false, 0);
          break;
        }
        return;  // answered when the window's thread is done
      }
    }
    Close(it);
  }

  void FinishDoneSends() {
    std::deque<Done> done;
    {
      std::lock_guard<std::mutex> lk(State().mu);
      done.swap(State().done);
    }
    for (const Done& d : done) {
      auto it = conns_.find(d.conn);
      if (it == conns_.end()) continue;
      Reply(it->second.fd, d.ok, d.result);
      Close(it);
    }
  }

  std::map<uint64_t, Conn> conns_;
  uint64_t nextConn_ = 1;
  size_t held_ = 0;
};

void ListenerThread() {
  Listener listener;
  listener.Run();
}

// The listener thread of the process, stopped and joined at exit; a
// failure leaves nothing to serve published windows, and their callers
// time out.
struct ListenerWorker {
  ~ListenerWorker() {
    State().stopping = true;
    WakeListener();
    thread.Join();
  }
  plat::JobThread thread;
};

// Called with the state's lock held.
bool StartListenerThread() {
  static ListenerWorker worker;
  return worker.thread.Start("brv-msg-listen", ListenerThread);
}

}  // namespace

bool RemotePublish(WindowId hwnd) {
  ListenerState& s = State();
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
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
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
    if (s.stopping.load() || !StartListenerThread()) {
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    s.started = true;
  }
  s.published[hwnd] = Published{fd, path};
  WakeListener();
  return true;
}

void RemoteUnpublish(WindowId hwnd) {
  ListenerState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  auto it = s.published.find(hwnd);
  if (it == s.published.end()) return;
  ::unlink(it->second.path.c_str());
  ::close(it->second.fd);
  s.published.erase(it);
  WakeListener();
}

}  // namespace plat::msgimpl
