#pragma once
// Shared between the queue, timer and cross-process parts of plat_msg.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/msg/msg.h"

namespace plat::msgimpl {

class ThreadQueue;

// A SendMessage in flight.  A local sender waits on its own queue, so that
// messages sent to it meanwhile still run; a remote one gets onDone.
struct SentCall {
  WindowId hwnd = 0;
  uint32_t msg = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  // Bytes of a WM_COPYDATA that came from another process.
  bool hasCopyData = false;
  uintptr_t copyDwData = 0;
  std::vector<uint8_t> copyBytes;

  std::shared_ptr<ThreadQueue> sender;          // guarded by sender->mu
  std::function<void(bool ok, intptr_t result)> onDone;  // remote requests
  bool done = false;
  bool ok = false;
  intptr_t result = 0;
};

struct QueuedMsg {
  Msg m;
  uint64_t timerSerial = 0;  // non-zero for WM_TIMER produced by a window timer
};

class ThreadQueue {
 public:
  ThreadQueue();
  ~ThreadQueue();
  // Caller holds mu.
  void WakeLocked();

  std::mutex mu;
  std::condition_variable cv;
  std::deque<QueuedMsg> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  bool dead = false;
  int wakeFd = -1;
};

std::shared_ptr<ThreadQueue> CurrentQueue();

// Queues a message for a local window; false when there is no such window,
// its thread has ended or maxQueued messages already wait there.
bool PostLocal(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint64_t timerSerial,
               size_t maxQueued = SIZE_MAX);
// Hands a call to the window's thread (it completes it); false when the
// window does not exist.  Never runs the procedure on the calling thread.
bool QueueSent(const std::shared_ptr<SentCall>& call);
void CompleteCall(const std::shared_ptr<SentCall>& call, bool ok, intptr_t result);
// Runs the messages sent to the calling thread; returns how many ran.
int HandleSentMessages(const std::shared_ptr<ThreadQueue>& q);
bool IsLocalWindow(WindowId hwnd);
bool LocalWindowInfo(WindowId hwnd, std::string* cls, std::string* title);

// Timers
uint32_t TimerSet(WindowId hwnd, uint32_t id, uint32_t intervalMs);
bool TimerKill(WindowId hwnd, uint32_t id);
void TimerKillAll(WindowId hwnd);
// Called when a timer message leaves the queue; false when it is stale.
bool TimerTaken(WindowId hwnd, uint32_t id, uint64_t serial);

// Other processes
bool RemotePublish(WindowId hwnd);
void RemoteUnpublish(WindowId hwnd);
bool IsProxy(WindowId hwnd);
WindowId RemoteFind(const std::string& cls, const std::string& title);
bool RemotePost(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam);
bool RemoteSend(WindowId proxy, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                intptr_t* result);
bool RemoteInfo(WindowId proxy, std::string* cls, std::string* title);

// Window ids come from one counter shared by local windows and proxies.
WindowId NewWindowId();

}  // namespace plat::msgimpl
