#pragma once
// Pixels of a picture file (any format the image library reads).
#include <cstdint>
#include <string>
#include <vector>

namespace advedit {

// The rectangle (x, y, w, h) of the picture at path as RGB bytes, rows top
// first.  False when the file cannot be read or the rectangle does not lie
// inside the picture.
bool ReadPictureRgb(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                    std::vector<uint8_t>& rgb);

}  // namespace advedit
