// Window timers: one thread for the process queues WM_TIMER when a timer is
// due and its previous message has left the queue.
#include <chrono>
#include <map>
#include <thread>

#include "plat/base/job_thread.h"
#include "plat/msg/msg_internal.h"

namespace plat::msgimpl {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  uint32_t intervalMs = 0;
  Clock::time_point due;
  uint64_t serial = 0;  // changes when the timer is set again
  bool queued = false;
};

// Never destroyed: a message posted at exit may still look a timer up.
struct TimerTable {
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::pair<WindowId, uint32_t>, Timer> timers;
  uint64_t nextSerial = 1;
  bool started = false;
  bool stopping = false;  // the process is exiting
};

TimerTable& Table() {
  static TimerTable* t = new TimerTable;
  return *t;
}

void TimerLoop() {
  TimerTable& t = Table();
  std::unique_lock<std::mutex> lk(t.mu);
  while (!t.stopping) {
    auto now = Clock::now();
    Clock::time_point next = now + std::chrono::hours(1);
    std::vector<std::pair<std::pair<WindowId, uint32_t>, uint64_t>> fire;
    for (auto& [key, tm] : t.timers) {
      if (tm.due <= now) {
        // Missed ticks are not made up: the next one is an interval from now.
        tm.due = now + std::chrono::milliseconds(tm.intervalMs);
        if (!tm.queued) {
          tm.queued = true;
          fire.push_back({key, tm.serial});
        }
      }
      if (tm.due < next) next = tm.due;
    }
    if (!fire.empty()) {
      lk.unlock();
      std::vector<std::pair<WindowId, uint32_t>> gone;
      for (auto& [key, serial] : fire)
        if (!PostLocal(key.first, WM_TIMER, key.second, 0, serial)) gone.push_back(key);
      lk.lock();
      for (auto& key : gone) t.timers.erase(key);
      continue;
    }
    t.cv.wait_until(lk, next);
  }
}

void TimerThread() {
  for (;;) {
    try {
      TimerLoop();
      return;  // stopping
    } catch (...) {
      // An allocation failed in this round; the timers go on with the next.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// The timer thread of the process, stopped and joined at exit.
struct TimerWorker {
  ~TimerWorker() {
    {
      std::lock_guard<std::mutex> lk(Table().mu);
      Table().stopping = true;
    }
    Table().cv.notify_all();
    thread.Join();
  }
  plat::JobThread thread;
};

// Called with the table's lock held.
bool StartTimerThread() {
  static TimerWorker worker;
  return worker.thread.Start("brv-msg-timers", TimerThread);
}

}  // namespace

uint32_t TimerSet(WindowId hwnd, uint32_t id, uint32_t intervalMs) {
  if (intervalMs == 0) intervalMs = 1;
  TimerTable& t = Table();
  std::lock_guard<std::mutex> lk(t.mu);
  if (!t.started) {
    if (t.stopping || !StartTimerThread()) return 0;  // no thread to be had
    t.started = true;
  }
  Timer& tm = t.timers[{hwnd, id}];
  tm.intervalMs = intervalMs;
  tm.due = Clock::now() + std::chrono::milliseconds(intervalMs);
  tm.serial = t.nextSerial++;
  tm.queued = false;
  t.cv.notify_all();
  return id == 0 ? 0xFFFFFFFFu : id;
}

bool TimerKill(WindowId hwnd, uint32_t id) {
  TimerTable& t = Table();
  std::lock_guard<std::mutex> lk(t.mu);
  return t.timers.erase({hwnd, id}) > 0;
}

void TimerKillAll(WindowId hwnd) {
  TimerTable& t = Table();
  std::lock_guard<std::mutex> lk(t.mu);
  for (auto it = t.timers.lower_bound({hwnd, 0}); it != t.timers.end() && it->first.first == hwnd;)
    it = t.timers.erase(it);
}

bool TimerTaken(WindowId hwnd, uint32_t id, uint64_t serial) {
  TimerTable& t = Table();
  std::lock_guard<std::mutex> lk(t.mu);
  auto it = t.timers.find({hwnd, id});
  if (it == t.timers.end() || it->second.serial != serial) return false;
  it->second.queued = false;
  return true;
}

}  // namespace plat::msgimpl
