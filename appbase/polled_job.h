#pragma once
// Waiting for a library job that runs on a thread of its own: the job is
// started, then its position is polled, the window's events running between
// polls, until it reports its end, fails, stops moving or is cancelled.
// Every dialog waits for its library jobs through WaitForJob.
#include <cstdint>
#include <functional>
#include <limits>

namespace appbase {

enum class JobEnd { Done, Stopped, Failed };

// The codes of a failure that no job reports itself.
inline constexpr int32_t kJobNotStarted = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kJobStalled = std::numeric_limits<int32_t>::min() + 1;

struct JobResult {
  JobEnd end = JobEnd::Failed;
  // Failed: the job's own failure value, kJobNotStarted or kJobStalled.
  // Stopped: the last position read (with pollAfterStop, the job's end value).
  int32_t code = 0;
  bool Done() const { return end == JobEnd::Done; }
};

struct PolledJob {
  // Starts the job; false when it did not start.  Empty: started already.
  std::function<bool()> start;
  // The job's position: >= 0 while it runs, doneAt when it is done, any
  // other negative value a failure.
  std::function<int32_t()> position;
  // Stops the job; returns once its worker has stopped.  Called on Cancel
  // and on a stall.
  std::function<void()> stop;
  int32_t doneAt = -1;
  uint32_t intervalMs = 300;  // the sleep after each round
  // The sleep taken in looks of this many ms, ending once the job has ended,
  // for a job whose end the caller must not wait past (0: one sleep).
  uint32_t lookMs = 0;
  // A position the same for this long is a job that hangs (0: never).
  uint64_t stallLimitMs = 0;
  // After a stop (on Cancel or a stall), polls on until the job reports its
  // end, at most a stall limit more (for jobs whose end value after a stop
  // still tells something, such as a size limit, or that must have let go
  // of their files).
  bool pollAfterStop = false;
  // Each running position, before the cancel check of its round.
  std::function<void(int32_t)> progress;
  // Asked once a round; true stops the job.
  std::function<bool()> cancelled;
  // The wait between polls where a caller has its own (a window that pumps
  // its events itself, a join that must not run any); empty: the window's
  // events, then the sleep.
  std::function<void(uint32_t ms)> wait;
};

// Polls every intervalMs: position, progress, cancel, then the window's
// events and the sleep.
JobResult WaitForJob(const PolledJob& job);

// A job that reports its percentage: above 100 counts as 100, 100 is done,
// polled every 100 ms, stalled after stallMs; shown hears each new value once.
PolledJob PercentJob(std::function<int32_t()> percent, int32_t stallMs, std::function<void(int32_t)> shown);

}  // namespace appbase
