#pragma once
// One family of library jobs (the saves, the imports, an export, ...): at
// most one runs, on the family's own thread, and callers poll the words it
// publishes.  Destroying the family stops its job and waits for it.
//
// Threads: Start, Launch and Stop for any caller (they take turns, and a
// caller's turn lasts while it waits for a stopped job); Finish, run and
// StopRequested for the job; Running for anyone.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include "plat/base/export.h"

#include "plat/base/job_thread.h"

namespace plat {

class BRV_EXPORT JobFamily {
 public:
  enum class IfRunning { Refuse, Stop };
  enum class Launched { Started, Busy, Declined, NoThread };
  // What a stop found: no job started since the last stop, one that had
  // ended by itself, or a running one it stopped.
  enum class Stopped { Idle, Ended, Running };

  // The name of the family's thread.
  explicit JobFamily(const char* name) : name_(name) {}
  JobFamily(const JobFamily&) = delete;
  JobFamily& operator=(const JobFamily&) = delete;

  // Refused (false, nothing touched) while a job of the family runs.  Else
  // runs setup (resetting the family's progress) and starts body, which
  // ends by calling Finish.  body's exceptions, and a thread that cannot be
  // made, end as onError (true all the same).
  bool Start(const std::function<void()>& setup, std::function<void()> body, std::function<void()> onError);
  // The general start: a running job is refused (Busy) or stopped and
  // waited for; then prepare may decline (false) before anything starts.
  // Started and NoThread are as Start's; name, when given, names the thread.
  Launched Launch(IfRunning ifRunning, const std::function<bool()>& prepare, std::function<void()> body,
                  std::function<void()> onError, const char* name = nullptr);
  // Called by the job last: publishes its final state under the family's
  // lock together with the end of the run, so that a poller seeing the final
  // state may start the next job at once.
  void Finish(const std::function<void()>& publish);
  // Clears the run flag and waits for the job; then publish, when given,
  // runs before any other start.
  Stopped Stop(const std::function<void()>& publish = nullptr);
  bool Running() const { return running_.load(); }
  bool StopRequested() const { return worker_.StopRequested(); }

 private:
  const char* const name_;
  std::mutex turn_;   // the callers' starts and stops, one at a time
  std::mutex state_;  // running_ and what Finish publishes
  std::atomic<bool> running_{false};
  bool started_ = false;  // under turn_
  JobThread worker_;      // after the locks, so that it is joined before they go

 public:
  // The job's run flag, set by a start and cleared by a stop; the job reads
  // it between steps (or hands it to what it waits for).
  const std::atomic<int32_t>& run = worker_.run;
};

}  // namespace plat
