#pragma once
// Reading the 24-bit uncompressed BMP files the SWF export hands over.
#include <cstdint>
#include <string>
#include <vector>

namespace zq2swf {

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first, R, G, B, no padding
};

// False for anything but a well-formed 24-bit BI_RGB file (either row
// order, rows padded to 4 bytes) of at most maxSide pixels a side.
bool ReadBmp24(const std::string& path, RgbPicture& out, int maxSide = 8192);

}  // namespace zq2swf
