#pragma once
// VRingBuffe: the audio path's byte ring with one writer and one reader
// thread.  Each index is written by one side only, so the ring needs no lock;
// both are atomics so that each side sees the other's progress in order.
#include <atomic>
#include <cstdint>
#include <vector>

namespace zqplayer {

class VRingBuffe {
 public:
  enum Mode : uint8_t { kShortRead = 1, kShortWrite = 2 };
  explicit VRingBuffe(int32_t size, uint8_t mode = 0);

  int32_t Fill() const;
  // n bytes, or 0 and nothing taken when fewer are stored (unless kShortRead).
  int32_t Get(uint8_t* dst, int32_t n);
  // n bytes, or 0 and nothing stored when fewer than n + 2 are free (unless
  // kShortWrite): the ring never holds more than size - 2 bytes.
  int32_t Put(const uint8_t* src, int32_t n);
  // Indices to 0 and the end flag cleared; only while neither side runs.
  void Reset();
  void SetEnd(bool end) { end_.store(end); }
  bool End() const { return end_.load(); }
  int32_t size() const { return size_; }

 private:
  const int32_t size_;
  const uint8_t mode_;
  std::vector<uint8_t> buf_;
  std::atomic<int32_t> read_{0};
  std::atomic<int32_t> write_{0};
  std::atomic<bool> end_{false};
};

}  // namespace zqplayer
