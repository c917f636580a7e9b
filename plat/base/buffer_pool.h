// Buffers lent to another thread (a queue, an encoder's writer) and reused
// once the last holder lets go.  A buffer comes back through its deleter
// under the pool's lock, so its last reader happens before its next writer in
// a way the thread sanitizer sees too (a use-count check with a fence does
// not, and GCC refuses the fence under -fsanitize=thread).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class BufferPool {
 public:
  using Buffer = std::shared_ptr<std::vector<uint8_t>>;

  // A buffer of the given size: one given back earlier (its bytes as they
  // were left), or a new zero-filled one.
  Buffer Take(size_t bytes) {
    std::unique_ptr<std::vector<uint8_t>> b;
    {
      std::lock_guard<std::mutex> g(shelf_->lock);
      if (!shelf_->free.empty()) {
        b = std::move(shelf_->free.back());
        shelf_->free.pop_back();
      }
    }
    if (!b) b = std::make_unique<std::vector<uint8_t>>(bytes, 0);
    b->resize(bytes);
    // Buffers still lent when the pool goes return to the shelf, which lives
    // as long as they do.
    return Buffer(b.release(), [shelf = shelf_](std::vector<uint8_t>* v) {
      std::lock_guard<std::mutex> g(shelf->lock);
      shelf->free.emplace_back(v);
    });
  }

  // Frees the buffers given back; lent ones come back later as usual.
  void Clear() {
    std::vector<std::unique_ptr<std::vector<uint8_t>>> drop;
    std::lock_guard<std::mutex> g(shelf_->lock);
    drop.swap(shelf_->free);
  }

  size_t FreeCount() const {
    std::lock_guard<std::mutex> g(shelf_->lock);
    return shelf_->free.size();
  }

 private:
  struct Shelf {
    mutable std::mutex lock;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> free;
  };
  std::shared_ptr<Shelf> shelf_ = std::make_shared<Shelf>();
};

}  // namespace plat
