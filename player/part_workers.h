#pragma once
// A few threads that run the parts of one job beside the caller (the rows
// of a rescale, the blocks of a seek) and then wait for the next job.  One
// job at a time: a caller that finds the helpers busy does its parts alone.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/base/job_thread.h"

namespace zqplayer {

class PartWorkers {
 public:
  // `helpers` threads besides the caller, started at the first job.
  explicit PartWorkers(int helpers) : helpers_(helpers) {}
  ~PartWorkers();
  PartWorkers(const PartWorkers&) = delete;
  PartWorkers& operator=(const PartWorkers&) = delete;

  // Runs part(i) for every i in [0, n), each once, in no set order and on
  // up to helpers + 1 threads; returns when all have run.  `part` gets the
  // number of the thread that runs it (0 the caller), for per-thread state.
  void Run(size_t n, const std::function<void(size_t i, int thread)>& part);
  int threads() const { return helpers_ + 1; }

  // Helpers for a job of the whole machine: the cores less one, at most 7.
  static int DefaultHelpers();

 private:
  void Start();
  void Helper(int thread);
  void Work(const std::function<void(size_t, int)>* part, size_t count, int thread);

  const int helpers_;
  std::mutex job_;  // one job at a time
  std::mutex lock_;
  std::condition_variable wake_, done_;
  uint64_t generation_ = 0;
  bool quit_ = false;
  int busy_ = 0;  // helpers inside the current job
  const std::function<void(size_t, int)>* part_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  std::vector<std::unique_ptr<plat::JobThread>> threads_;
};

}  // namespace zqplayer
