#include "ext/morlet/standard_cursor.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/format/media_format.h"

namespace morlet {
namespace {

constexpr int kSize = 32;
constexpr int kHotspot = 1;

// 24-bit rows from the bottom, each padded to 4 bytes; white is
// transparent, a light body inside a dark outline.
std::vector<uint8_t> ArrowPixels() {
  constexpr size_t stride = (kSize * 3 + 3) & ~3;
  std::vector<uint8_t> px(stride * kSize, 0xFF);
  auto inside = [](int x, int y) {  // from the tip, top-down
    if (x < 0 || y < 0) return false;
    if (y <= 12) return x <= y;
    return y <= 17 && x >= 4 && x <= 7 && x <= y - 6;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int ax = x - kHotspot, ay = y - kHotspot;
      if (!inside(ax, ay)) continue;
      const bool edge = !inside(ax - 1, ay) || !inside(ax + 1, ay) || !inside(ax, ay - 1) || !inside(ax, ay + 1);
      std::memset(px.data() + stride * (kSize - 1 - y) + 3 * x, edge ? 0x10 : 0xF0, 3);
    }
  return px;
}

}  // namespace

std::string StandardCursorPicPayload(int16_t x, int16_t y) {
  static const std::string picture = [] {
    const std::vector<uint8_t> raw = ArrowPixels();
    uLongf n = compressBound(raw.size());
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, raw.data(), raw.size(), 6) != Z_OK) return std::string();
    out.resize(n);
    return out;
  }();
  const CursorPicInfo info{x, y, 0, kSize, kSize, kHotspot, kHotspot};
  return std::string(reinterpret_cast<const char*>(&info), sizeof info) + picture;
}

}  // namespace morlet
