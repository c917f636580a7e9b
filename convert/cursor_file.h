#pragma once
// Reads a picture file into packed R, G, B pixels, top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace convert {

bool ReadRgbPicture(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace convert
