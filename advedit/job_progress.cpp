#include "advedit/job_progress.h"

#include <exception>

#include "advedit/adv_trace.h"

namespace advedit {

void JobProgress::Start(std::initializer_list<int32_t> weights) {
  count_.store(0);
  for (int i = 0; i < kPhases; ++i) {
    weight_[i].store(0);
    percent_[i].store(0);
  }
  int i = 0;
  for (int32_t w : weights) {
    if (i == kPhases) break;
    weight_[i++].store(w);
  }
  count_.store(i);
}

void JobProgress::SetPhase(int phase, int32_t percent) {
  if (phase >= 0 && phase < kPhases) percent_[phase].store(percent);
}

int32_t JobProgress::Phase(int phase) const {
  return phase >= 0 && phase < kPhases ? percent_[phase].load() : 0;
}

void JobProgress::Finish() {
  const int32_t n = count_.load();
  if (n <= 0) return;
  percent_[n - 1].store(100);
  for (int i = 0; i < n && i < kPhases; ++i)
    if (weight_[i].load() != 0 && percent_[i].load() < 100) {
      count_.store(-1);
      return;
    }
}

int32_t JobProgress::Read() const {
  const int32_t n = count_.load();
  if (n <= 0) return n;
  int32_t sum = 0;
  for (int i = 0; i < n && i < kPhases; ++i) sum += weight_[i].load() * percent_[i].load() / 100;
  return sum;
}

bool JobFamily::Start(const std::function<void()>& setup, std::function<void()> body,
                      std::function<void()> onError) {
  std::lock_guard hold(lock_);
  if (running_.load()) return false;
  // The previous job has published its end; its thread is collected here.
  worker_.Join();
  setup();
  running_.store(true);
  // The job's own end or its failure publishes; a thread that cannot be
  // made fails the job at once.
  if (!worker_.Start(name_, std::move(body), [this, onError] {
        try {
          throw;
        } catch (const std::exception& e) {
          LogMessage("job failed: %s", e.what());
        } catch (...) {
          LogMessage("job failed");
        }
        Finish(onError);
      })) {
    running_.store(false);
    onError();
  }
  return true;
}

void JobFamily::Finish(const std::function<void()>& publish) {
  std::lock_guard hold(lock_);
  if (!running_.load()) return;
  publish();
  running_.store(false);
}

}  // namespace advedit
