#include "convert/cursor_file.h"

#include <Magick++.h>

#include <filesystem>
#include <mutex>

namespace convert {

bool ReadRgbPicture(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    Magick::Image img(path);
    const size_t w = img.baseColumns(), h = img.baseRows();
    // A cursor picture; anything this large is not one.
    if (w == 0 || h == 0 || w > 1024 || h > 1024) return false;
    rgb.assign(w * h * 3, 0);
    img.write(0, 0, w, h, "RGB", Magick::CharPixel, rgb.data());
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace convert
