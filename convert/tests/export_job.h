#pragma once
// Running an export job as its dialog does: start, poll, collect positions.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace convtest {

// Polls every 20 ms until the position is negative (or after 120 s);
// returns every position seen, the last one negative.
inline std::vector<int32_t> PollUntilEnd(const std::function<int32_t()>& position) {
  std::vector<int32_t> seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const int32_t p = position();
    if (seen.empty() || seen.back() != p) seen.push_back(p);
    if (p < 0 || std::chrono::steady_clock::now() > until) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace convtest
