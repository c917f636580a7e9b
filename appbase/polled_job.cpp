#include "appbase/polled_job.h"

#include <algorithm>

#include "plat/base/ticks.h"
#include "plat/ui/app.h"

namespace appbase {

namespace {

// True once the same position has been seen for longer than the limit.
class StallWatch {
 public:
  explicit StallWatch(uint64_t limitMs) : limitMs_(limitMs) {}
  bool Stalled(int32_t position) {
    if (limitMs_ == 0) return false;
    const uint64_t now = plat::GetTickCount64();
    if (!seen_ || position != last_) {
      seen_ = true;
      last_ = position;
      since_ = now;
      return false;
    }
    return now - since_ > limitMs_;
  }

 private:
  uint64_t limitMs_;
  bool seen_ = false;
  int32_t last_ = 0;
  uint64_t since_ = 0;
};

bool Running(const PolledJob& job, int32_t p) { return p >= 0 && p != job.doneAt; }

// The wait until the next poll, serving the window's events as they come
// (a click, the accessibility bus) rather than once per poll; with lookMs
// the wait ends as soon as the job has ended.
void PumpAndSleep(const PolledJob& job) {
  if (job.wait) {
    job.wait(job.intervalMs);
    return;
  }
  if (job.lookMs == 0 || job.lookMs >= job.intervalMs) {
    ui::DoEventsFor(static_cast<int>(job.intervalMs));
    return;
  }
  const uint64_t end = plat::GetTickCount64() + job.intervalMs;
  do {
    ui::DoEventsFor(static_cast<int>(job.lookMs));
  } while (plat::GetTickCount64() < end && Running(job, job.position()));
}

}  // namespace

JobResult WaitForJob(const PolledJob& job) {
  if (job.start && !job.start()) return {JobEnd::Failed, kJobNotStarted};
  StallWatch stall(job.stallLimitMs);
  int32_t p = 0;
  // Stops the job; with pollAfterStop waits for its end value, but not past
  // the stall limit once more (a stop that does not end the job).
  auto stopped = [&](JobEnd end, int32_t code) -> JobResult {
    if (job.stop) job.stop();
    if (!job.pollAfterStop) return {end, code};
    StallWatch after(job.stallLimitMs);
    while (Running(job, p) && !after.Stalled(p)) {
      PumpAndSleep(job);
      p = job.position();
    }
    return {end, end == JobEnd::Stopped ? p : code};
  };
  for (;;) {
    p = job.position();
    if (p == job.doneAt) return {JobEnd::Done, p};
    if (p < 0) return {JobEnd::Failed, p};
    if (stall.Stalled(p)) return stopped(JobEnd::Failed, kJobStalled);
    if (job.progress) job.progress(p);
    if (job.cancelled && job.cancelled()) return stopped(JobEnd::Stopped, p);
    PumpAndSleep(job);
  }
}

PolledJob PercentJob(std::function<int32_t()> percent, int32_t stallMs, std::function<void(int32_t)> shown) {
  PolledJob job;
  job.position = [percent = std::move(percent)] {
    const int32_t p = percent();
    return p < 0 ? p : std::min(100, p);
  };
  job.doneAt = 100;
  job.intervalMs = 100;
  job.stallLimitMs = static_cast<uint64_t>(std::max(1, stallMs));
  job.progress = [shown = std::move(shown), last = -1](int32_t p) mutable {
    if (p == last) return;
    last = p;
    shown(p);
  };
  return job;
}

}  // namespace appbase
