#pragma once
// The captured page on its way to the thumbnail: the browser's screenshot
// decoded, the intermediate bitmap file the core library scales.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace thumb {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, R, G, B per pixel
};

// A base64 PNG as the browser sends screenshots; false when it is not one
// or its size is not at most maxSide on each side.
bool DecodeScreenshot(std::string_view base64Png, int maxSide, RgbPicture& out);

// The platform's plain bitmap file: 24 bits, bottom-up, rows padded to four
// bytes, the pixels right after the 54 header bytes.
std::string EncodeBmp24(const RgbPicture& picture);

// Where the intermediate bitmap goes: the picture's path with every ".jpg"
// of its file name (any case) made ".bmp"; a name without ".jpg" gets
// ".bmp" added, so that the bitmap never takes the picture's own place.
std::string IntermediateBmpPath(std::string_view saveas);

// Writes a file that did not exist: at path when nothing is there, else
// under a fresh name beside it (an existing file is never overwritten).
// 0 and the name used in *written, or the errno of the failure.
int WriteNewFile(const std::string& path, std::string_view data, std::string* written);

}  // namespace thumb
