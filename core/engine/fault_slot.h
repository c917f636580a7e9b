#pragma once
// A code a part of the recording notes when it fails.  Only the grab thread
// and the exports raise it into the recorder-wide code (RaisePartFaults in
// recorder_context.h); a file failure (3) stays until taken, as it does
// there.  Any thread.
#include <atomic>

class FaultSlot {
 public:
  void Note(int code);
  int Take() { return code_.exchange(0, std::memory_order_acq_rel); }
  int Peek() const { return code_.load(std::memory_order_acquire); }

 private:
  std::atomic<int> code_{0};
};
