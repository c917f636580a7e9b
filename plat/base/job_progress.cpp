#include "plat/base/job_progress.h"

namespace plat {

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

int32_t JobProgress::Phase(int phase) const { return phase >= 0 && phase < kPhases ? percent_[phase].load() : 0; }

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

}  // namespace plat
