#include "player/part_workers.h"

#include <algorithm>
#include <string>
#include <thread>

namespace zqplayer {

PartWorkers::~PartWorkers() {
  {
    std::lock_guard<std::mutex> l(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  threads_.clear();  // each joins
}

int PartWorkers::DefaultHelpers() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 0, 7);
}

void PartWorkers::Start() {
  for (int i = 0; i < helpers_; ++i) {
    auto t = std::make_unique<plat::JobThread>();
    if (!t->Start("zqp-parts", [this, i] { Helper(i + 1); })) break;
    threads_.push_back(std::move(t));
  }
}

void PartWorkers::Work(const std::function<void(size_t, int)>* part, size_t count, int thread) {
  for (size_t i; (i = next_.fetch_add(1)) < count;) (*part)(i, thread);
}

void PartWorkers::Helper(int thread) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(size_t, int)>* part = nullptr;
    size_t count = 0;
    {
      std::unique_lock<std::mutex> l(lock_);
      wake_.wait(l, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      // Taken under the lock: a helper that wakes after its job ended
      // finds no parts, one that wakes into the next job counts in it.
      part = part_;
      count = count_;
      ++busy_;
    }
    if (part) Work(part, count, thread);
    {
      std::lock_guard<std::mutex> l(lock_);
      --busy_;
    }
    done_.notify_all();
  }
}

void PartWorkers::Run(size_t n, const std::function<void(size_t, int)>& part) {
  std::unique_lock<std::mutex> job(job_, std::try_to_lock);
  if (!job.owns_lock() || helpers_ <= 0 || n < 2) {
    for (size_t i = 0; i < n; ++i) part(i, 0);
    return;
  }
  if (threads_.empty()) Start();
  {
    std::lock_guard<std::mutex> l(lock_);
    part_ = &part;
    count_ = n;
    next_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  Work(&part, n, 0);
  std::unique_lock<std::mutex> l(lock_);
  done_.wait(l, [&] { return busy_ == 0; });
  part_ = nullptr;
  count_ = 0;
}

}  // namespace zqplayer
