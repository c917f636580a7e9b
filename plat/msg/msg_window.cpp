// Windows of this process, their per-thread queues, post/send and the pump.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "plat/base/ticks.h"
#include "plat/msg/msg_internal.h"

namespace plat {
namespace msgimpl {
namespace {

struct Window {
  WindowId id = 0;
  std::string cls;
  std::string title;
  WndProc proc;
  std::shared_ptr<ThreadQueue> owner;
  intptr_t userData = 0;
};

// Never destroyed: threads may still post while the process exits.
struct Registry {
  std::mutex mu;
  std::unordered_map<WindowId, std::shared_ptr<Window>> windows;
  std::atomic<uint32_t> nextId{0x00010000};
};

Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

std::shared_ptr<Window> Find(WindowId id) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(id);
  return it == r.windows.end() ? nullptr : it->second;
}

void ForgetWindow(WindowId id) {
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lk(r.mu);
    r.windows.erase(id);
  }
  TimerKillAll(id);
  RemoteUnpublish(id);
}

// Owns the calling thread's queue; when the thread ends its windows go and
// calls still waiting on it fail.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q = std::make_shared<ThreadQueue>();
  ~QueueHolder() {
    std::vector<WindowId> mine;
    {
      Registry& r = Reg();
      std::lock_guard<std::mutex> lk(r.mu);
      for (auto& [id, w] : r.windows)
        if (w->owner == q) mine.push_back(id);
    }
    for (WindowId id : mine) ForgetWindow(id);
    std::deque<std::shared_ptr<SentCall>> pending;
    {
      std::lock_guard<std::mutex> lk(q->mu);
      q->dead = true;
      pending.swap(q->sent);
      q->posted.clear();
    }
    for (auto& c : pending) CompleteCall(c, false, 0);
  }
};

thread_local QueueHolder tHolder;

void DrainWakeFd(ThreadQueue& q) {
  uint64_t v;
  while (::read(q.wakeFd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
  }
}

void RunSent(const std::shared_ptr<SentCall>& c) {
  auto w = Find(c->hwnd);
  if (!w || w->owner != CurrentQueue()) {
    CompleteCall(c, false, 0);
    return;
  }
  WndProc proc = w->proc;
  intptr_t r = 0;
  if (c->hasCopyData) {
    COPYDATASTRUCT cds;
    cds.dwData = c->copyDwData;
    cds.cbData = static_cast<uint32_t>(c->copyBytes.size());
    cds.lpData = c->copyBytes.empty() ? nullptr : c->copyBytes.data();
    if (proc) r = proc(c->hwnd, c->msg, c->wParam, reinterpret_cast<intptr_t>(&cds));
  } else if (proc) {
    r = proc(c->hwnd, c->msg, c->wParam, c->lParam);
  }
  CompleteCall(c, true, r);
}

// Takes the next posted message, skipping timer messages of killed timers.
// Caller holds q.mu.
bool TakePosted(ThreadQueue& q, Msg* out, bool remove) {
  while (!q.posted.empty()) {
    QueuedMsg qm = q.posted.front();
    if (qm.timerSerial != 0) {
      if (!remove) {
        *out = qm.m;
        return true;
      }
      q.posted.pop_front();
      if (!TimerTaken(qm.m.hwnd, static_cast<uint32_t>(qm.m.wParam), qm.timerSerial)) continue;
      *out = qm.m;
      return true;
    }
    if (remove) q.posted.pop_front();
    *out = qm.m;
    return true;
  }
  return false;
}

}  // namespace

ThreadQueue::ThreadQueue() { wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

ThreadQueue::~ThreadQueue() {
  if (wakeFd >= 0) ::close(wakeFd);
}

void ThreadQueue::WakeLocked() {
  cv.notify_all();
  uint64_t one = 1;
  if (wakeFd >= 0) {
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;  // a full counter is still readable
  }
}

std::shared_ptr<ThreadQueue> CurrentQueue() { return tHolder.q; }

WindowId NewWindowId() {
  // Even, non-zero ids; the counter would need 2^31 windows to wrap.
  uint32_t id;
  do {
    id = Reg().nextId.fetch_add(2);
  } while (id == 0);
  return id;
}

bool PostLocal(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint64_t timerSerial,
               size_t maxQueued) {
  auto w = Find(hwnd);
  if (!w) return false;
  ThreadQueue& q = *w->owner;
  std::lock_guard<std::mutex> lk(q.mu);
  if (q.dead || q.posted.size() >= maxQueued) return false;
  QueuedMsg qm;
  qm.m.hwnd = hwnd;
  qm.m.message = msg;
  qm.m.wParam = wParam;
  qm.m.lParam = lParam;
  qm.m.time = GetTickCount();
  qm.timerSerial = timerSerial;
  q.posted.push_back(qm);
  q.WakeLocked();
  return true;
}

bool QueueSent(const std::shared_ptr<SentCall>& call) {
  auto w = Find(call->hwnd);
  if (!w) return false;
  ThreadQueue& q = *w->owner;
  std::lock_guard<std::mutex> lk(q.mu);
  if (q.dead) return false;
  q.sent.push_back(call);
  q.WakeLocked();
  return true;
}

void CompleteCall(const std::shared_ptr<SentCall>& call, bool ok, intptr_t result) {
  if (call->sender) {
    std::lock_guard<std::mutex> lk(call->sender->mu);
    call->ok = ok;
    call->result = result;
    call->done = true;
    call->sender->cv.notify_all();
    return;
  }
  call->ok = ok;
  call->result = result;
  call->done = true;
  if (call->onDone) call->onDone(ok, result);
}

int HandleSentMessages(const std::shared_ptr<ThreadQueue>& q) {
  int n = 0;
  for (;;) {
    std::shared_ptr<SentCall> c;
    {
      std::lock_guard<std::mutex> lk(q->mu);
      if (q->sent.empty()) return n;
      c = q->sent.front();
      q->sent.pop_front();
    }
    RunSent(c);
    ++n;
  }
}

bool IsLocalWindow(WindowId hwnd) { return Find(hwnd) != nullptr; }

bool LocalWindowInfo(WindowId hwnd, std::string* cls, std::string* title) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return false;
  if (cls) *cls = it->second->cls;
  if (title) *title = it->second->title;
  return true;
}

WindowId FindLocal(const std::string& cls, const std::string& title) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  WindowId best = 0;
  for (auto& [id, w] : r.windows) {
    if (!cls.empty() && w->cls != cls) continue;
    if (!title.empty() && w->title != title) continue;
    if (best == 0 || id < best) best = id;  // the oldest match, stable across calls
  }
  return best;
}

}  // namespace msgimpl

using namespace msgimpl;

WindowId CreateWindow(const std::string& className, const std::string& title, WndProc proc) {
  auto w = std::make_shared<Window>();
  w->id = NewWindowId();
  w->cls = className;
  w->title = title;
  w->proc = std::move(proc);
  w->owner = CurrentQueue();
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lk(r.mu);
    r.windows[w->id] = w;
  }
  if (w->proc) w->proc(w->id, WM_CREATE, 0, 0);
  return w->id;
}

bool DestroyWindow(WindowId hwnd) {
  auto w = Find(hwnd);
  if (!w || w->owner != CurrentQueue()) return false;
  WndProc proc = w->proc;
  if (proc) proc(hwnd, WM_DESTROY, 0, 0);
  ForgetWindow(hwnd);
  return true;
}

bool IsWindow(WindowId hwnd) {
  if (hwnd == 0) return false;
  if (IsLocalWindow(hwnd)) return true;
  return IsProxy(hwnd) && RemoteInfo(hwnd, nullptr, nullptr);
}

WndProc SetWindowProc(WindowId hwnd, WndProc proc) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return nullptr;
  WndProc prev = std::move(it->second->proc);
  it->second->proc = std::move(proc);
  return prev;
}

intptr_t CallWindowProc(const WndProc& prev, WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (!prev) return DefWindowProc(hwnd, msg, wParam, lParam);
  return prev(hwnd, msg, wParam, lParam);
}

intptr_t DefWindowProc(WindowId hwnd, uint32_t msg, uintptr_t, intptr_t) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

bool SetWindowText(WindowId hwnd, const std::string& title) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return false;
  it->second->title = title;
  return true;
}

std::string GetWindowText(WindowId hwnd) {
  std::string title;
  if (LocalWindowInfo(hwnd, nullptr, &title)) return title;
  if (IsProxy(hwnd)) RemoteInfo(hwnd, nullptr, &title);
  return title;
}

std::string GetClassName(WindowId hwnd) {
  std::string cls;
  if (LocalWindowInfo(hwnd, &cls, nullptr)) return cls;
  if (IsProxy(hwnd)) RemoteInfo(hwnd, &cls, nullptr);
  return cls;
}

bool SetWindowUserData(WindowId hwnd, intptr_t value) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(hwnd);
  if (it == r.windows.end()) return false;
  it->second->userData = value;
  return true;
}

intptr_t GetWindowUserData(WindowId hwnd) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(hwnd);
  return it == r.windows.end() ? 0 : it->second->userData;
}

bool PostMessage(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == WM_COPYDATA) return false;
  if (PostLocal(hwnd, msg, wParam, lParam, 0)) return true;
  if (IsProxy(hwnd)) return RemotePost(hwnd, msg, wParam, lParam);
  return false;
}

intptr_t SendMessage(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  intptr_t r = 0;
  SendMessageTimeout(hwnd, msg, wParam, lParam, 0xFFFFFFFFu, &r);
  return r;
}

bool SendMessageTimeout(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                        intptr_t* result) {
  if (result) *result = 0;
  auto w = Find(hwnd);
  if (!w) {
    if (IsProxy(hwnd)) return RemoteSend(hwnd, msg, wParam, lParam, timeoutMs, result);
    return false;
  }
  auto me = CurrentQueue();
  if (w->owner == me) {
    WndProc proc = w->proc;
    intptr_t r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    if (result) *result = r;
    return true;
  }
  auto call = std::make_shared<SentCall>();
  call->hwnd = hwnd;
  call->msg = msg;
  call->wParam = wParam;
  call->lParam = lParam;
  call->sender = me;
  if (!QueueSent(call)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lk(me->mu);
  while (!call->done) {
    if (!me->sent.empty()) {
      lk.unlock();
      HandleSentMessages(me);
      lk.lock();
      continue;
    }
    if (timeoutMs == 0xFFFFFFFFu) {
      me->cv.wait(lk);
    } else if (me->cv.wait_until(lk, deadline) == std::cv_status::timeout && !call->done) {
      return false;  // the handler may still run; its result is dropped
    }
  }
  if (result) *result = call->result;
  return call->ok;
}

uint32_t SetTimer(WindowId hwnd, uint32_t id, uint32_t intervalMs) {
  if (!IsLocalWindow(hwnd)) return 0;
  return TimerSet(hwnd, id, intervalMs);
}

bool KillTimer(WindowId hwnd, uint32_t id) { return TimerKill(hwnd, id); }

WindowId FindWindow(const std::string& className, const std::string& title) {
  if (className.empty() && title.empty()) return 0;
  WindowId id = FindLocal(className, title);
  if (id != 0) return id;
  return RemoteFind(className, title);
}

bool PublishWindow(WindowId hwnd) {
  if (!IsLocalWindow(hwnd)) return false;
  return RemotePublish(hwnd);
}

bool GetMessage(Msg* out, uint32_t timeoutMs) {
  auto q = CurrentQueue();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Msg dummy;
  if (!out) out = &dummy;
  for (;;) {
    HandleSentMessages(q);
    std::unique_lock<std::mutex> lk(q->mu);
    DrainWakeFd(*q);
    if (!q->sent.empty()) continue;
    if (TakePosted(*q, out, true)) return out->message != WM_QUIT;
    if (timeoutMs == 0xFFFFFFFFu) {
      q->cv.wait(lk);
    } else if (q->cv.wait_until(lk, deadline) == std::cv_status::timeout && q->posted.empty() &&
               q->sent.empty()) {
      *out = Msg{};
      return false;
    }
  }
}

bool PeekMessage(Msg* out, bool remove) {
  auto q = CurrentQueue();
  HandleSentMessages(q);
  std::lock_guard<std::mutex> lk(q->mu);
  Msg dummy;
  return TakePosted(*q, out ? out : &dummy, remove);
}

intptr_t DispatchMessage(const Msg& m) {
  if (m.hwnd == 0) return 0;
  auto w = Find(m.hwnd);
  if (!w || w->owner != CurrentQueue()) return 0;
  WndProc proc = w->proc;
  return proc ? proc(m.hwnd, m.message, m.wParam, m.lParam) : 0;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lk(q->mu);
  QueuedMsg qm;
  qm.m.message = WM_QUIT;
  qm.m.wParam = static_cast<uintptr_t>(exitCode);
  qm.m.time = GetTickCount();
  q->posted.push_back(qm);
  q->WakeLocked();
}

int PumpMessages() {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lk(q->mu);
    DrainWakeFd(*q);
  }
  int handled = HandleSentMessages(q);
  // Only what was waiting on entry: a handler that posts to itself must not
  // keep the event loop here for ever.
  size_t budget;
  {
    std::lock_guard<std::mutex> lk(q->mu);
    budget = q->posted.size();
  }
  while (budget-- > 0) {
    Msg m;
    {
      std::lock_guard<std::mutex> lk(q->mu);
      if (!q->posted.empty() && q->posted.front().m.message == WM_QUIT) break;
      if (!TakePosted(*q, &m, true)) break;
    }
    DispatchMessage(m);
    ++handled;
    handled += HandleSentMessages(q);
  }
  std::lock_guard<std::mutex> lk(q->mu);
  const bool onlyQuit = !q->posted.empty() && q->posted.front().m.message == WM_QUIT;
  if ((!q->posted.empty() && !onlyQuit) || !q->sent.empty()) q->WakeLocked();
  return handled;
}

int ThreadWakeFd() { return CurrentQueue()->wakeFd; }

}  // namespace plat
