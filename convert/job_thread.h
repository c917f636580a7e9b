#pragma once
// The one worker thread of an export family, with its run flag.  Stop
// clears the flag and waits for the worker; the destructor stops it, so a
// job still running when the library unloads ends cleanly.
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

namespace convert {

class JobThread {
 public:
  ~JobThread() { Stop(); }
  // Callers hold their family's start lock for Start and Stop.
  template <typename Fn>
  void Start(Fn&& fn) {
    Stop();
    run = 1;
    thread_ = std::thread(std::forward<Fn>(fn));
  }
  void Stop() {
    run = 0;
    if (thread_.joinable()) thread_.join();
  }
  // Read by the worker between records; cleared by Stop.
  std::atomic<int32_t> run{0};

 private:
  std::thread thread_;
};

}  // namespace convert
