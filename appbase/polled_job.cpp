#include "appbase/polled_job.h"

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

void PumpAndSleep(uint32_t ms) {
  ui::DoEvents();
  plat::Sleep(ms);
}

bool Running(const PolledJob& job, int32_t p) { return p >= 0 && p != job.doneAt; }

}  // namespace

JobResult WaitForJob(const PolledJob& job) {
  if (job.start && !job.start()) return {JobEnd::Failed, kJobNotStarted};
  StallWatch stall(job.stallLimitMs);
  for (;;) {
    int32_t p = job.position();
    if (p == job.doneAt) return {JobEnd::Done, p};
    if (p < 0) return {JobEnd::Failed, p};
    if (stall.Stalled(p)) {
      if (job.stop) job.stop();
      return {JobEnd::Failed, kJobStalled};
    }
    if (job.progress) job.progress(p);
    if (job.cancelled && job.cancelled()) {
      if (job.stop) job.stop();
      // A stop that does not end the job is not waited for past the stall limit.
      if (job.pollAfterStop)
        while (Running(job, p) && !stall.Stalled(p)) {
          PumpAndSleep(job.intervalMs);
          p = job.position();
        }
      return {JobEnd::Stopped, p};
    }
    PumpAndSleep(job.intervalMs);
  }
}

}  // namespace appbase
