#include "ext/zq2swf/jpeg_file.h"

#include <cstdio>
#include <filesystem>

namespace zq2swf {

bool ParseJpegSize(const std::vector<uint8_t>& d, int& width, int& height) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= d.size()) {
    if (d[at] != 0xFF) return false;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const size_t len = static_cast<size_t>(d[at + 2]) << 8 | d[at + 3];
    if (len < 2 || at + 2 + len > d.size()) return false;
    // Start-of-frame markers; C4, C8 and CC are other tables.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (len < 7) return false;
      height = d[at + 5] << 8 | d[at + 6];
      width = d[at + 7] << 8 | d[at + 8];
      return width > 0 && height > 0;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // image data before any frame header
    at += 2 + len;
  }
  return false;
}

bool ReadJpegFile(const std::string& path, JpegPicture& out, int maxSide, size_t maxBytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size < 4 || size > maxBytes) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.data.resize(size);
  const bool read = std::fread(out.data.data(), 1, size, f) == size;
  std::fclose(f);
  return read && ParseJpegSize(out.data, out.width, out.height) && out.width <= maxSide && out.height <= maxSide;
}

}  // namespace zq2swf
