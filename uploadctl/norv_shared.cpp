#include "norv_shared.h"

#include <poll.h>

#include <atomic>

#include "plat/base/job_thread.h"
#include "plat/base/job_threads.h"
#include "plat/base/ticks.h"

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

void RunWhilePumping(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  const int wake = plat::ThreadWakeFd();
  plat::JobThread worker;
  if (!worker.Start(
          "norv call", [&fn] { fn(); }, [] {}, [&done] { done = true; })) {
    fn();  // no thread to be had: the call itself still runs
    return;
  }
  while (!done.load()) {
    pollfd p{wake, POLLIN, 0};
    ::poll(&p, wake >= 0 ? 1 : 0, 10);
    // A quit kept for the host's own loop leaves the descriptor readable.
    if (plat::PumpMessages() == 0 && (p.revents & POLLIN)) plat::Sleep(10);
  }
  worker.Join();
}

bool StartWorker(const char* name, std::function<void()> fn) {
  // The controls' workers: each is collected once it has ended, and those
  // still running are waited for at exit.
  static plat::JobThreads workers;
  return workers.Start(name, std::move(fn));
}

}  // namespace uploadctl
