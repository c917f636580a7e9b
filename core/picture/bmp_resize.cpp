// BMP captures to JPEG pictures of a given size.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/picture/jpeg_memory.h"
#include "core/picture/picture_convert.h"
#include "core/picture/picture_exports.h"
#include "plat/base/file_io.h"

namespace {

#pragma pack(push, 1)
struct BmpFileHeader {
  uint16_t type;
  uint32_t fileSize;
  uint32_t reserved;
  uint32_t pixelOffset;
};
struct BmpInfoHeader {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitsPerPixel;
  uint32_t compression;
  uint32_t imageSize;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14 && sizeof(BmpInfoHeader) == 40);

// Largest side accepted from a file; keeps the sizes below far from overflow.
constexpr int32_t kMaxSide = 32768;

}  // namespace

namespace {

int32_t ResizeBmp(const char* bmpPath, const char* jpegPath, int32_t w, int32_t h) {
  if (!bmpPath || !jpegPath || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
  zq::StdFile f(bmpPath, "rb");
  if (!f) return 0;
  BmpFileHeader fh{};
  BmpInfoHeader ih{};
  if (!zq::ReadExact(f.get(), &fh, sizeof fh) || !zq::ReadExact(f.get(), &ih, sizeof ih)) return 0;
  TraceMessage("%s c%d b%d o%d s%d f%d z%d", bmpPath, ih.bitsPerPixel, ih.planes,
               static_cast<int>(fh.pixelOffset), static_cast<int>(ih.imageSize),
               static_cast<int>(fh.fileSize), static_cast<int>(ih.compression));
  const int bpp = ih.bitsPerPixel;
  if (fh.type != 0x4D42 || ih.size != 40 || ih.planes != 1 || ih.compression != 0 ||
      fh.pixelOffset != 54 || fh.fileSize != uint64_t{ih.imageSize} + 54 || ih.height <= 0 ||
      ih.width <= 0 || ih.width > kMaxSide || ih.height > kMaxSide ||
      (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
    return 0;
  }
  const int32_t srcW = ih.width, srcH = ih.height;
  const size_t stride = (static_cast<size_t>(srcW) * bpp / 8 + 3) / 4 * 4;
  // The header's sizes must agree with the rows and with the file itself.
  if (ih.imageSize < stride * srcH || zq::FileSize(f.get()) < int64_t{54} + int64_t(stride * srcH)) {
    return 0;
  }
  std::vector<uint8_t> raw(stride * srcH);
  if (!zq::ReadExact(f.get(), raw.data(), raw.size())) return 0;
  f.Close();

  const size_t count = static_cast<size_t>(srcW) * srcH;
  const size_t rowBytes = static_cast<size_t>(srcW) * bpp / 8;
  std::vector<uint8_t> packed(count * (bpp == 32 ? 4 : bpp == 24 ? 3 : bpp / 8));
  for (int32_t y = 0; y < srcH; ++y) {
    std::memcpy(packed.data() + rowBytes * y, raw.data() + stride * y, rowBytes);
  }
  std::vector<uint8_t> converted;
  const uint8_t* pixels = packed.data();
  if (bpp != 24) {
    if (!picture::ConvertTo24Bit(packed.data(), packed.size(), count, bpp, converted)) return 0;
    pixels = converted.data();
  }

  std::vector<uint8_t> resized;
  const uint8_t* out = pixels;
  if (srcW != w || srcH != h) {
    resized.resize(static_cast<size_t>(w) * h * 3);
    picture::ResizePicture(pixels, srcW, srcH, resized.data(), w, h);
    out = resized.data();
  }
  const size_t picBytes = static_cast<size_t>(w) * h * 3;
  std::vector<uint8_t> jpeg(std::min<size_t>(ih.imageSize, picBytes));
  const size_t n = picture::JpegEncodeToMemory(out, w, -h, jpeg.data(), jpeg.size(), 90);
  if (n == 0) return 0;
  return plat::WriteFileAtomic(jpegPath, std::string_view(reinterpret_cast<char*>(jpeg.data()), n))
             ? 1
             : 0;
}

}  // namespace

extern "C" int32_t BmpResize(const char* bmpPath, const char* jpegPath, int32_t w, int32_t h) {
  return zqcore::NoThrow("BmpResize", 0, [&] { return ResizeBmp(bmpPath, jpegPath, w, h); });
}

extern "C" int32_t BmpResizeImage(const char* bmpPath, const char* jpegPath) {
  return BmpResize(bmpPath, jpegPath, 120, 90);
}
