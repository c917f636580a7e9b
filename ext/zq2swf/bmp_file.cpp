#include "ext/zq2swf/bmp_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "plat/base/byte_order.h"

namespace zq2swf {
namespace {

}  // namespace

bool ReadBmp24(const std::string& path, RgbPicture& out, int maxSide) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  uint8_t h[54];
  if (std::fread(h, 1, sizeof h, f.get()) != sizeof h || h[0] != 'B' || h[1] != 'M') return false;
  const uint32_t offset = plat::LoadLe<uint32_t>(h + 10), infoSize = plat::LoadLe<uint32_t>(h + 14);
  const int32_t w = plat::LoadLe<int32_t>(h + 18), rawH = plat::LoadLe<int32_t>(h + 22);
  if (infoSize < 40 || plat::LoadLe<uint16_t>(h + 28) != 24 || plat::LoadLe<uint32_t>(h + 30) != 0) return false;
  const bool bottomUp = rawH > 0;
  const int64_t height = bottomUp ? rawH : -static_cast<int64_t>(rawH);
  if (w <= 0 || height <= 0 || w > maxSide || height > maxSide) return false;
  const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> line(row);
  out.width = w;
  out.height = static_cast<int>(height);
  out.rgb.assign(static_cast<size_t>(w) * out.height * 3, 0);
  if (std::fseek(f.get(), offset, SEEK_SET) != 0) return false;
  for (int r = 0; r < out.height; ++r) {
    if (std::fread(line.data(), 1, row, f.get()) != row) return false;
    uint8_t* d = &out.rgb[static_cast<size_t>(bottomUp ? out.height - 1 - r : r) * w * 3];
    for (int x = 0; x < w; ++x) {
      d[x * 3] = line[x * 3 + 2];
      d[x * 3 + 1] = line[x * 3 + 1];
      d[x * 3 + 2] = line[x * 3];
    }
  }
  return true;
}

}  // namespace zq2swf
