#pragma once
// A bounded queue of work items between the thread that reads a recording
// and the thread that encodes it, so that decoding and encoding overlap.
// The producer blocks while the queue is full, the consumer while it is
// empty; Close ends the input, Cancel ends both sides at once (a failed
// consumer, a stopped job).  Items are moved in and out, so buffers travel
// without copies and can be handed back for reuse through a second queue.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace plat {

template <typename T>
class HandoffQueue {
 public:
  explicit HandoffQueue(size_t capacity) : capacity_(capacity ? capacity : 1) {}

  // False once the queue was cancelled (the item is dropped).
  bool Push(T item) {
    std::unique_lock<std::mutex> g(lock_);
    notFull_.wait(g, [&] { return cancelled_ || items_.size() < capacity_; });
    if (cancelled_ || closed_) return false;
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
    return true;
  }

  // The next item; nothing once the queue is closed and empty, or cancelled.
  std::optional<T> Pop() {
    std::unique_lock<std::mutex> g(lock_);
    notEmpty_.wait(g, [&] { return cancelled_ || closed_ || !items_.empty(); });
    if (cancelled_ || items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    notFull_.notify_one();
    return item;
  }

  void Close() {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
    notEmpty_.notify_all();
  }

  void Cancel() {
    std::lock_guard<std::mutex> g(lock_);
    cancelled_ = true;
    items_.clear();
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

  bool Cancelled() const {
    std::lock_guard<std::mutex> g(lock_);
    return cancelled_;
  }

 private:
  const size_t capacity_;
  mutable std::mutex lock_;
  std::condition_variable notEmpty_, notFull_;
  std::deque<T> items_;
  bool closed_ = false, cancelled_ = false;
};

}  // namespace plat
