#pragma once
// Progress words of the long jobs and the one-job-at-a-time start of each
// job family.  Poll exports read single atomic words without a lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "plat/base/job_thread.h"

namespace advedit {

// Phase count (0 or below: failed), ten weights and ten percentages.
class JobProgress {
 public:
  static constexpr int kPhases = 10;

  // All words 0, then the count and the weights.
  void Start(std::initializer_list<int32_t> weights);
  void SetPhase(int phase, int32_t percent);
  int32_t Phase(int phase) const;
  void Fail(int32_t count = -1) { count_.store(count); }
  // Last phase to 100; failed when any weighted phase is below 100.
  void Finish();
  // Weighted sum of the phases, each term truncated; the count itself when
  // it is 0 or below.
  int32_t Read() const;
  int32_t Count() const { return count_.load(); }

 private:
  std::atomic<int32_t> count_{0};
  std::atomic<int32_t> weight_[kPhases] = {};
  std::atomic<int32_t> percent_[kPhases] = {};
};

// One family of jobs (the saves, the imports, ...): at most one runs, on
// the family's own thread.  Destroying the family waits for its job.
class JobFamily {
 public:
  // The name of the family's thread.
  explicit JobFamily(const char* name) : name_(name) {}
  // Runs setup (resetting the family's progress) and starts body on a
  // worker thread; false, with nothing touched, while a job of the family
  // runs.  body's exceptions end as onError.
  bool Start(const std::function<void()>& setup, std::function<void()> body,
             std::function<void()> onError);
  // Called by the worker last: publishes its final state under the family's
  // lock together with the end of the run, so that a poller seeing the final
  // state may start the next job at once.
  void Finish(const std::function<void()>& publish);
  bool Running() const { return running_.load(); }

 private:
  const char* const name_;
  std::mutex lock_;
  std::atomic<bool> running_{false};
  plat::JobThread worker_;  // last, so that it is joined before the lock goes
};

}  // namespace advedit
