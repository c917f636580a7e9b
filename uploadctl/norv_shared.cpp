#include "norv_shared.h"

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "plat/base/job_thread.h"
#include "plat/base/ticks.h"

namespace uploadctl {

Flavour Norv2Flavour() { return Flavour{}; }

Flavour NorvFlavour() {
  Flavour f;
  f.v2 = false;
  f.urlPartMax = 127;
  f.textMax = 19;
  f.verMax = 19;
  f.slotMax = 19;
  f.exParamMax = 0;
  return f;
}

bool ControlShared::RaiseProgress(int32_t percent) {
  int32_t cur = progress.load();
  while (percent > cur)
    if (progress.compare_exchange_weak(cur, percent)) return true;
  return false;
}

void RunWhilePumping(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  const int wake = plat::ThreadWakeFd();
  std::thread worker;
  try {
    worker = std::thread([&] {
      pthread_setname_np(pthread_self(), "norv call");
      try {
        fn();
      } catch (...) {
      }
      done = true;
    });
  } catch (...) {
    fn();  // no thread to be had: the call itself still runs
    return;
  }
  while (!done.load()) {
    pollfd p{wake, POLLIN, 0};
    ::poll(&p, wake >= 0 ? 1 : 0, 10);
    // A quit kept for the host's own loop leaves the descriptor readable.
    if (plat::PumpMessages() == 0 && (p.revents & POLLIN)) plat::Sleep(10);
  }
  worker.join();
}

namespace {

// The workers of the controls: each is collected once it has ended, and
// those still running are waited for at exit.
class Workers {
 public:
  ~Workers() {
    std::lock_guard<std::mutex> lk(mu_);
    for (Worker& w : workers_) w.thread.Join();
  }

  bool Start(const char* name, std::function<void()> fn) {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->ended.load()) {
        it->thread.Join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    Worker& w = workers_.emplace_back();
    if (!w.thread.Start(name, std::move(fn), [] {}, [&w] { w.ended = true; })) {
      workers_.pop_back();
      return false;
    }
    return true;
  }

 private:
  struct Worker {
    std::atomic<bool> ended{false};
    plat::JobThread thread;
  };
  std::mutex mu_;              // guards workers_
  std::list<Worker> workers_;  // a node stays put while its thread runs
};

}  // namespace

bool StartWorker(const char* name, std::function<void()> fn) {
  static Workers workers;
  try {
    return workers.Start(name, std::move(fn));
  } catch (...) {
    return false;
  }
}

}  // namespace uploadctl
