// The pictures written with Magick++: thumbnails, the resize-and-sharpen
// export and the picture fitted into another.  Magick++ reports failures as
// exceptions; none leaves these functions.
#include <Magick++.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/picture/key_frame_picture.h"
#include "core/picture/picture_convert.h"
#include "core/picture/picture_exports.h"

namespace picture {
namespace {

void InitMagick() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// Writes the image in the given format to a temporary file beside path and
// renames it over path.
bool WriteReplacing(Magick::Image& img, const std::string& format, const std::string& path) {
  const std::string tmp = path + ".tmp~";
  try {
    img.write(format + ":" + tmp);
  } catch (const Magick::Exception& e) {
    TraceMessage("picture write failed: %s", e.what());
    std::remove(tmp.c_str());
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::exists(tmp, ec) || std::filesystem::file_size(tmp, ec) == 0) {
    std::remove(tmp.c_str());
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteThumbnail(const KeyFramePicture& pic, const char* outPath, int32_t boxW, int32_t boxH) {
  if (!outPath || pic.width <= 0 || pic.height <= 0 || boxW <= 0 || boxH <= 0) return false;
  InitMagick();
  int32_t ow = boxW, oh = boxH;
  if (pic.width != boxW || pic.height != boxH) {
    FitSizeKeepAspect(boxW, boxH, pic.width, pic.height, ow, oh);
  }
  TraceMessage("thumb = %s", outPath);
  try {
    std::vector<uint8_t> rgb(pic.pixels);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    Magick::Image img(static_cast<size_t>(pic.width), static_cast<size_t>(pic.height), "RGB",
                      Magick::CharPixel, rgb.data());
    img.depth(8);
    img.filterType(MagickCore::SincFastFilter);
    Magick::Geometry g(static_cast<size_t>(ow), static_cast<size_t>(oh));
    g.aspect(true);
    img.resize(g);
    img.flip();
    img.quality(85);
    img.unsharpmask(0.4, 0.3, 0.5, 1);
    return WriteReplacing(img, "JPEG", outPath);
  } catch (const std::exception& e) {
    TraceMessage("thumbnail failed: %s", e.what());
    return false;
  }
}

}  // namespace picture

namespace {

void ResizeAndSharpenPixels(const uint8_t* src, int32_t srcW, int32_t srcH, int32_t srcStride,
                            uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstStride,
                            double radius, double sigma, double amount, double threshold) {
  if (!src || !dst || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || srcStride < srcW * 3 ||
      dstStride < dstW * 3) {
    return;
  }
  picture::InitMagick();
  const size_t rowIn = static_cast<size_t>(srcW) * 3;
  std::vector<uint8_t> packed(rowIn * srcH);
  if (srcStride == srcW * 3) {
    std::memcpy(packed.data(), src, packed.size());
  } else {
    for (int32_t y = 0; y < srcH; ++y) {
      std::memcpy(packed.data() + rowIn * y, src + static_cast<size_t>(srcStride) * y, rowIn);
    }
  }
  Magick::Blob blob;
  try {
    Magick::Image img(static_cast<size_t>(srcW), static_cast<size_t>(srcH), "RGB",
                      Magick::CharPixel, packed.data());
    img.depth(8);
    img.filterType(MagickCore::SincFastFilter);
    Magick::Geometry g(static_cast<size_t>(dstW), static_cast<size_t>(dstH));
    g.aspect(true);
    img.resize(g);
    img.quality(85);
    img.unsharpmask(radius, sigma, amount, threshold);
    img.magick("RGB");
    img.write(&blob);
  } catch (const Magick::Exception& e) {
    TraceMessage("ResizeAndSharpen failed: %s", e.what());
    return;
  }
  const size_t rowOut = static_cast<size_t>(dstW) * 3;
  if (blob.length() < rowOut * dstH) return;
  const auto* out = static_cast<const uint8_t*>(blob.data());
  if (dstStride == dstW * 3) {
    std::memcpy(dst, out, rowOut * dstH);
  } else {
    for (int32_t y = 0; y < dstH; ++y) {
      std::memcpy(dst + static_cast<size_t>(dstStride) * y, out + rowOut * y, rowOut);
    }
  }
}

}  // namespace

extern "C" void ResizeAndSharpen(const uint8_t* src, int32_t srcW, int32_t srcH, int32_t srcStride,
                                 uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstStride,
                                 double radius, double sigma, double amount, double threshold) {
  zqcore::NoThrowVoid("ResizeAndSharpen", [&] {
    ResizeAndSharpenPixels(src, srcW, srcH, srcStride, dst, dstW, dstH, dstStride, radius, sigma,
                           amount, threshold);
  });
}

extern "C" void DrawImageToFit(const char* targetPath, const char* sourcePath) {
  if (!targetPath || !sourcePath) return;
  picture::InitMagick();
  try {
    Magick::Image target;
    target.ping(targetPath);
    const double boxW = static_cast<double>(target.columns());
    const double boxH = static_cast<double>(target.rows());
    Magick::Image src(sourcePath);
    const double srcW = static_cast<double>(src.columns());
    const double srcH = static_cast<double>(src.rows());
    if (boxW <= 0 || boxH <= 0 || srcW <= 0 || srcH <= 0) return;
    int64_t w, h, x = 0, y = 0;
    if (static_cast<float>(boxW / boxH) >= static_cast<float>(srcW / srcH)) {
      w = static_cast<int64_t>(std::floor(srcW * boxH / srcH + 0.5));
      h = static_cast<int64_t>(boxH);
      x = (static_cast<int64_t>(boxW) - w) / 2;
    } else {
      h = static_cast<int64_t>(std::floor(srcH * boxW / srcW + 0.5));
      w = static_cast<int64_t>(boxW);
      y = (static_cast<int64_t>(boxH) - h) / 2;
    }
    if (w <= 0 || h <= 0) return;
    Magick::Image canvas(Magick::Geometry(static_cast<size_t>(boxW), static_cast<size_t>(boxH)),
                         Magick::Color("black"));
    Magick::Geometry g(static_cast<size_t>(w), static_cast<size_t>(h));
    g.aspect(true);
    src.resize(g);
    canvas.composite(src, static_cast<ssize_t>(x), static_cast<ssize_t>(y),
                     MagickCore::OverCompositeOp);
    picture::WriteReplacing(canvas, "PNG", targetPath);
  } catch (const std::exception& e) {
    TraceMessage("DrawImageToFit failed: %s", e.what());
  }
}

extern "C" int32_t FindEncoderByMime(const char* mime, const char** format) {
  static const char* const kEncoders[][2] = {{"image/bmp", "BMP"},  {"image/jpeg", "JPEG"},
                                             {"image/gif", "GIF"},  {"image/tiff", "TIFF"},
                                             {"image/png", "PNG"}};
  if (!mime) return -1;
  for (int32_t i = 0; i < 5; ++i) {
    if (std::strcmp(mime, kEncoders[i][0]) == 0) {
      if (format) *format = kEncoders[i][1];
      return i;
    }
  }
  return -1;
}
