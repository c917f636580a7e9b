#pragma once
// Jobs that run side by side, each on a JobThread of its own: a control's
// workers, a server's connections.  A job that has ended is collected at the
// next Start; StopAll (and the destructor) clears every job's run flag and
// waits for them all.  Any thread may start jobs, also a job itself; only
// StopAll and the destructor must not be called from one.
#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <type_traits>
#include <utility>

#include "plat/base/job_thread.h"

namespace plat {

class JobThreads {
 public:
  JobThreads() = default;
  ~JobThreads() { StopAll(); }
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  // Runs body on a new thread called name; body(run) may read the job's
  // run flag (a std::atomic<int32_t>), or take no argument.  False, with
  // nothing run, when no thread can be made.
  template <typename Body>
  bool Start(const char* name, Body body) {
    std::list<Slot> ended;
    bool started = false;
    {
      std::lock_guard<std::mutex> lk(mu_);
      for (auto it = slots_.begin(); it != slots_.end();) {
        auto next = std::next(it);
        if (it->ended.load()) ended.splice(ended.end(), slots_, it);
        it = next;
      }
      try {
        Slot& s = slots_.emplace_back();
        auto run = [flag = &s.thread.run, body = std::move(body)]() mutable {
          if constexpr (std::is_invocable_v<Body&, std::atomic<int32_t>&>) {
            body(*flag);
          } else {
            (void)flag;
            body();
          }
        };
        started = s.thread.Start(
            name, std::move(run), [] {}, [&s] { s.ended = true; });
        if (!started) slots_.pop_back();
      } catch (...) {
        started = false;
      }
    }
    // Joined outside the lock: an ending job may still be starting another.
    for (Slot& s : ended) s.thread.Join();
    return started;
  }

  // Jobs started and not yet ended.
  size_t Running() const {
    std::lock_guard<std::mutex> lk(mu_);
    size_t n = 0;
    for (const Slot& s : slots_) n += s.ended.load() ? 0 : 1;
    return n;
  }

  // Clears every job's run flag, then waits for each.
  void StopAll() {
    std::list<Slot> all;
    {
      std::lock_guard<std::mutex> lk(mu_);
      for (Slot& s : slots_) s.thread.RequestStop();
      all.splice(all.end(), slots_);
    }
    for (Slot& s : all) s.thread.Join();
  }

 private:
  struct Slot {
    std::atomic<bool> ended{false};
    JobThread thread;  // last: joined before the flag goes
  };
  mutable std::mutex mu_;  // guards slots_
  std::list<Slot> slots_;  // a node stays put while its thread runs
};

// Runs part(i) for every i in [0, n), each once, on the caller and up to
// threads - 1 helpers called name; returns when all have run (where no
// helper can be had, the caller runs them all).
template <typename Part>
void RunParts(const char* name, int threads, size_t n, const Part& part) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) part(i);
  };
  JobThreads helpers;
  for (int t = 1; t < threads && static_cast<size_t>(t) < n; ++t) helpers.Start(name, work);
  work();
}  // the helpers are joined here

}  // namespace plat
