#pragma once
// Working memory the size of a screen picture: mapped zeroed by the kernel
// and offered to it as huge pages, so that its first touch faults a few
// times rather than once every 4 kB (a page fault costs far more than the
// bytes it brings, and a recording's start touched some 30 MB at once).
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace plat {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { Release(); }
  LargeBuffer(LargeBuffer&& o) noexcept
      : at_(std::exchange(o.at_, nullptr)), size_(std::exchange(o.size_, 0)), mapped_(std::exchange(o.mapped_, 0)) {}
  LargeBuffer& operator=(LargeBuffer&& o) noexcept {
    if (this != &o) {
      Release();
      at_ = std::exchange(o.at_, nullptr);
      size_ = std::exchange(o.size_, 0);
      mapped_ = std::exchange(o.mapped_, 0);
    }
    return *this;
  }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // n zero bytes in place of what the buffer held; false when memory is short.
  bool Allocate(size_t n) {
    Release();
    if (n == 0) return true;
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t length = (n + kHuge - 1) / kHuge * kHuge;
    // Mapped one huge page longer, then trimmed to a huge-page boundary.
    void* p = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    auto* base = static_cast<uint8_t*>(p);
    const size_t lead = (kHuge - reinterpret_cast<uintptr_t>(base) % kHuge) % kHuge;
    if (lead) munmap(base, lead);
    if (kHuge - lead) munmap(base + lead + length, kHuge - lead);
    at_ = base + lead;
    madvise(at_, length, MADV_HUGEPAGE);  // advice only: without it the pages are small
    size_ = n;
    mapped_ = length;
    return true;
  }

  uint8_t* data() { return at_; }
  const uint8_t* data() const { return at_; }
  size_t size() const { return size_; }

 private:
  void Release() {
    if (at_) munmap(at_, mapped_);
    at_ = nullptr;
    size_ = mapped_ = 0;
  }
  uint8_t* at_ = nullptr;
  size_t size_ = 0, mapped_ = 0;
};

}  // namespace plat
