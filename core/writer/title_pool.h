#pragma once
// Window titles waiting to be written as index points: a ring of 100 entries
// filled by the screen thread (each stamped with the time of the frame that
// carries it) and read by the record multiplexer when it writes that frame.
// One writer thread and one reader thread; neither touches the other's
// position, and the reader only retimes entries the writer has published.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TitlePool {
 public:
  static constexpr uint32_t kEntries = 100;
  static constexpr uint32_t kTitleChars = 256;  // including the terminating zero

  // Stores a title (cut to 255 characters); false when the pool is full.
  // Writer thread.
  bool Add(int32_t timeMs, std::u16string_view title);

  // The titles stamped exactly with timeMs, in pool order.  Titles with a
  // later time stop the walk; earlier ones are passed over and are dropped
  // once a later title has been taken.  Reader thread.
  std::vector<std::u16string> TakeTitlesAt(int32_t timeMs);
  // Titles waiting with oldTime get newTime (their frame was moved).
  // Reader thread.
  void Retime(int32_t oldTime, int32_t newTime);

  uint32_t Count() const;

 private:
  struct Entry {
    int32_t timeMs;
    char16_t text[kTitleChars];
  };
  std::array<Entry, kEntries> entries_{};
  std::atomic<uint32_t> writeCount_{0};
  std::atomic<uint32_t> readCount_{0};
};
