// For tests of jobs on other threads: polls until pred holds or five seconds
// passed, and says which.
#pragma once
#include <chrono>
#include <thread>

namespace plat::test_support {

template <typename Pred>
bool Eventually(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace plat::test_support
