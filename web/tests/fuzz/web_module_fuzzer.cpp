// libFuzzer target: the page player module's entry points, built natively,
// called as the page's scripts call them for one media file: the header, the
// index past the header's, each key-frame interval stepped to its end with
// its sound, the picture, the cursor and the lock.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/format/media_format.h"

extern "C" {
int32_t zqw_open(const uint8_t* header, uint32_t size, double fileSize);
int32_t zqw_add_index(const uint8_t* entries, uint32_t bytes);
int32_t zqw_index_loaded();
int32_t zqw_index_time(int32_t i);
double zqw_index_offset(int32_t i);
double zqw_end_of_data();
int32_t zqw_duration();
int32_t zqw_locked();
int32_t zqw_unlock(const char* password);
uint8_t* zqw_segment_buffer(uint32_t size);
int32_t zqw_begin(int32_t fresh);
int32_t zqw_sound(const uint8_t* data, uint32_t size, int32_t fresh);
int32_t zqw_advance(int32_t timeMs);
const uint8_t* zqw_picture();
int32_t zqw_cursor_slot();
int32_t zqw_cursor_width(int32_t s);
int32_t zqw_cursor_height(int32_t s);
const uint8_t* zqw_cursor_pixels(int32_t s);
}

namespace {

// The page plays small pictures in the fuzzer's time; the module itself
// takes sizes up to the format's limit.
constexpr int64_t kMostPixels = 320 * 240;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < zq::kHeaderSize) {
    zqw_open(data, static_cast<uint32_t>(size), static_cast<double>(size));
    return 0;
  }
  ZQ_Header h;
  std::memcpy(&h, data, sizeof h);
  if (int64_t{h.width} * h.height > kMostPixels) return 0;
  if (zqw_open(data, static_cast<uint32_t>(size), static_cast<double>(size)) != 0) return 0;
  const uint64_t end = static_cast<uint64_t>(zqw_end_of_data());
  if (end < size) zqw_add_index(data + end, static_cast<uint32_t>(size - end));
  zqw_locked();
  const std::string password(reinterpret_cast<const char*>(data + zq::kHeaderSize - 20), 20);
  zqw_unlock(password.c_str());
  const int32_t n = zqw_index_loaded();
  for (int32_t i = 0; i < n && i < 64; ++i) {
    const double from = zqw_index_offset(i);
    const double to = i + 1 < n ? zqw_index_offset(i + 1) : static_cast<double>(end);
    if (from < 0 || to <= from || to > static_cast<double>(size) || to - from > (1 << 22)) continue;
    const uint32_t bytes = static_cast<uint32_t>(to - from);
    uint8_t* segment = zqw_segment_buffer(bytes);
    std::memcpy(segment, data + static_cast<size_t>(from), bytes);
    zqw_sound(segment, bytes, i == 0);
    if (zqw_begin(i == 0) != 0) continue;
    const int32_t start = zqw_index_time(i);
    for (int32_t t = start; t <= start + 4000; t += 250)
      if (zqw_advance(t) & 4) break;
    zqw_advance(INT32_MAX);
    zqw_picture();
    const int32_t slot = zqw_cursor_slot();
    if (slot >= 0 && zqw_cursor_width(slot) * zqw_cursor_height(slot) > 0) zqw_cursor_pixels(slot);
  }
  zqw_duration();
  return 0;
}
