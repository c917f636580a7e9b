#pragma once
// The progress words of a long job in phases: a count, ten weights and ten
// percentages.  Pollers read single atomic words without a lock.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include "plat/base/export.h"

namespace plat {

// Phase count (0 or below: failed), ten weights and ten percentages.
class BRV_EXPORT JobProgress {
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

}  // namespace plat
