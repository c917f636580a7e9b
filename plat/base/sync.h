#pragma once
// Events with timed waits and a recursive critical section.
#include "plat/base/export.h"
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A manual-reset event stays set until Reset; an auto-reset event releases
// one waiter and clears itself.
class BRV_EXPORT Event {
 public:
  explicit Event(bool manualReset = true, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set within timeoutMs (kInfinite waits forever).
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  const bool manual_;
  bool set_;
};

// Recursive like the Windows critical section: the owner may enter again.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }
  // Lockable, so std::lock_guard / std::unique_lock work on it.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

using CsLock = std::lock_guard<CriticalSection>;

}  // namespace plat
