#include "norv_shared.h"

#include <pthread.h>

#include <thread>

namespace uploadctl {

Flavour Norv2Flavour() { return Flavour{}; }

Flavour NorvFlavour() {
  Flavour f;
  f.v2 = false;
  f.urlPartMax = 127;
  f.textMax = 19;
  f.verMax = 19;
  f.slotMax = 19;
  f.exParamMax = 0;
  return f;
}

bool ControlShared::RaiseProgress(int32_t percent) {
  int32_t cur = progress.load();
  while (percent > cur)
    if (progress.compare_exchange_weak(cur, percent)) return true;
  return false;
}

std::mutex& NetOperationMutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: workers may outlive main
  return *m;
}

bool StartWorker(const char* name, std::function<void()> fn) {
  try {
    std::thread t([name, fn = std::move(fn)] {
      pthread_setname_np(pthread_self(), name);
      try {
        fn();
      } catch (...) {
      }
    });
    t.detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace uploadctl
