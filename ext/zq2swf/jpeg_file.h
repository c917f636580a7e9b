#pragma once
// JPEG files handed to the SWF writer: kept as they are, only their size is
// read from the frame header.
#include <cstdint>
#include <string>
#include <vector>

namespace zq2swf {

struct JpegPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> data;  // the whole file, SOI to EOI
};

// False for a file that does not start like a JPEG, has no frame header or
// is larger than maxSide pixels a side or maxBytes long.
bool ReadJpegFile(const std::string& path, JpegPicture& out, int maxSide = 8192, size_t maxBytes = 64u << 20);
// The same for bytes in memory.
bool ParseJpegSize(const std::vector<uint8_t>& data, int& width, int& height);

}  // namespace zq2swf
