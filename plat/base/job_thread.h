#pragma once
// The one worker-thread type of the suite: start, a run flag the job reads,
// stop (clear the flag and join), and a name for stack dumps and `ps -L`.
// Nothing thrown in a job leaves its thread: the job's failure duty runs
// instead, and its exit duty runs on every path.  Never detached; the
// destructor stops, so an owner that is destroyed waits for its job.
//
// Threads: Start, Stop, Join and the destructor are for the owner (one at a
// time, under the owner's lock where several threads own it); `run` and
// StopRequested for anyone.  Never call Stop or Join from the job itself.
#include "plat/base/export.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

namespace plat {

// Names the calling thread; longer names are cut to the 15 characters the
// kernel keeps.
BRV_EXPORT void SetThreadName(const char* name);

class JobThread {
 public:
  JobThread() = default;
  ~JobThread() { Stop(); }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Stops a previous job, then runs body on a new thread called name.  An
  // exception from body runs onFailure; onExit runs last either way.  False,
  // with the run flag clear and nothing run, when no thread can be made.
  template <typename Body, typename Fail, typename Exit>
  bool Start(const char* name, Body body, Fail onFailure, Exit onExit) {
    Stop();
    run = 1;
    try {
      thread_ = std::thread([n = std::string(name ? name : ""), body = std::move(body),
                             onFailure = std::move(onFailure), onExit = std::move(onExit)]() mutable {
        SetThreadName(n.c_str());
        try {
          body();
        } catch (...) {
          Duty(onFailure);
        }
        Duty(onExit);
      });
    } catch (...) {
      run = 0;
      return false;
    }
    return true;
  }
  template <typename Body, typename Fail>
  bool Start(const char* name, Body body, Fail onFailure) {
    return Start(name, std::move(body), std::move(onFailure), [] {});
  }
  template <typename Body>
  bool Start(const char* name, Body body) {
    return Start(name, std::move(body), [] {}, [] {});
  }

  // Clears the run flag without waiting.
  void RequestStop() { run = 0; }
  bool StopRequested() const { return run.load() == 0; }
  // Waits for the job (which should be ending by itself or by the flag).
  void Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }
  void Stop() {
    RequestStop();
    Join();
  }
  // A job started and not yet joined, running or ended.
  bool Joinable() const { return thread_.joinable(); }
  // Hands the job's thread to `to`, which joins it from then on; this one
  // is left with no job and its run flag clear.  `to`'s own job is stopped
  // first.
  void HandOver(JobThread& to) {
    to.Stop();
    to.thread_ = std::move(thread_);
    run = 0;
  }

  // Set by Start, cleared by Stop; jobs read it between steps, and a job may
  // clear it itself when it ends.
  std::atomic<int32_t> run{0};

 private:
  template <typename Fn>
  static void Duty(Fn& fn) {
    try {
      fn();
    } catch (...) {
    }
  }

  std::thread thread_;
};

}  // namespace plat
