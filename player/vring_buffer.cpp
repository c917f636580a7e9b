#include "player/vring_buffer.h"

#include <algorithm>
#include <cstring>

#include "player/player_trace.h"

namespace zqplayer {

VRingBuffe::VRingBuffe(int32_t size, uint8_t mode) : size_(size), mode_(mode), buf_(static_cast<size_t>(size)) {}

int32_t VRingBuffe::Fill() const {
  int32_t f = write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  return f < 0 ? f + size_ : f;
}

int32_t VRingBuffe::Get(uint8_t* dst, int32_t n) {
  const int32_t fill = Fill();
  if (n <= 0) return 0;
  if (fill < n) {
    if (!(mode_ & kShortRead) || fill == 0) return 0;
    n = fill;
  }
  const int32_t r = read_.load(std::memory_order_relaxed);
  const int32_t first = std::min(n, size_ - r);
  std::memcpy(dst, buf_.data() + r, static_cast<size_t>(first));
  if (first < n) std::memcpy(dst + first, buf_.data(), static_cast<size_t>(n - first));
  read_.store((r + n) % size_, std::memory_order_release);
  return n;
}

int32_t VRingBuffe::Put(const uint8_t* src, int32_t n) {
  const int32_t w = write_.load(std::memory_order_relaxed);
  int32_t free = read_.load(std::memory_order_acquire) - w;
  if (free <= 0) free += size_;
  if (n <= 0) return 0;
  if (n > free - 2) {
    PlayerTrace("[VRingBuffe::Put] dlen=%d free=%d\n", n, free);
    if (!(mode_ & kShortWrite) || free - 2 <= 0) return 0;
    n = free - 2;
  }
  const int32_t first = std::min(n, size_ - w);
  std::memcpy(buf_.data() + w, src, static_cast<size_t>(first));
  if (first < n) std::memcpy(buf_.data(), src + first, static_cast<size_t>(n - first));
  write_.store((w + n) % size_, std::memory_order_release);
  return n;
}

void VRingBuffe::Reset() {
  read_.store(0);
  write_.store(0);
  end_.store(false);
}

}  // namespace zqplayer
