#include "core/writer/title_pool.h"

#include <algorithm>

bool TitlePool::Add(int32_t timeMs, std::u16string_view title) {
  const uint32_t w = writeCount_.load(std::memory_order_relaxed);
  if (w - readCount_.load(std::memory_order_acquire) >= kEntries) return false;
  Entry& e = entries_[w % kEntries];
  const size_t n = std::min<size_t>(title.size(), kTitleChars - 1);
  e.timeMs = timeMs;
  std::copy_n(title.data(), n, e.text);
  e.text[n] = 0;
  writeCount_.store(w + 1, std::memory_order_release);
  return true;
}

std::vector<std::u16string> TitlePool::TakeTitlesAt(int32_t timeMs) {
  std::vector<std::u16string> out;
  const uint32_t w = writeCount_.load(std::memory_order_acquire);
  uint32_t r = readCount_.load(std::memory_order_relaxed);
  uint32_t newRead = r;
  for (; r != w; ++r) {
    const Entry& e = entries_[r % kEntries];
    if (e.timeMs > timeMs) break;
    if (e.timeMs == timeMs) {
      out.emplace_back(e.text);
      newRead = r + 1;
    }
  }
  readCount_.store(newRead, std::memory_order_release);
  return out;
}

void TitlePool::Retime(int32_t oldTime, int32_t newTime) {
  const uint32_t w = writeCount_.load(std::memory_order_acquire);
  for (uint32_t r = readCount_.load(std::memory_order_relaxed); r != w; ++r) {
    Entry& e = entries_[r % kEntries];
    if (e.timeMs == oldTime) e.timeMs = newTime;
  }
}

uint32_t TitlePool::Count() const {
  return writeCount_.load(std::memory_order_acquire) - readCount_.load(std::memory_order_acquire);
}
