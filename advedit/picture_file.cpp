#include "advedit/picture_file.h"

#include <Magick++.h>

#include <mutex>

namespace advedit {

bool ReadPictureRgb(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                    std::vector<uint8_t>& rgb) {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
  if (x < 0 || y < 0 || w <= 0 || h <= 0) return false;
  try {
    Magick::Image image;
    image.read(path);
    if (static_cast<int64_t>(x) + w > static_cast<int64_t>(image.columns()) ||
        static_cast<int64_t>(y) + h > static_cast<int64_t>(image.rows()))
      return false;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    image.write(x, y, static_cast<size_t>(w), static_cast<size_t>(h), "RGB", Magick::CharPixel, rgb.data());
    return true;
  } catch (const std::exception&) {
    return false;  // Magick++ reports an unreadable picture by exception
  }
}

}  // namespace advedit
