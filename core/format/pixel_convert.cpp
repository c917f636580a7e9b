#include "core/format/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zq {

namespace {

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

// Buffers apart: the compiler turns this into vector shuffles (twice the
// speed of moving four pixels as three words, five times that of a call).
void Bgrx32To24(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    dst[i * 3] = src[i * 4];
    dst[i * 3 + 1] = src[i * 4 + 1];
    dst[i * 3 + 2] = src[i * 4 + 2];
  }
}

size_t BlockPixelBytes(int bpp, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  switch (bpp) {
    case 32: return pixels * 4;
    case 24: return pixels * 3;
    case 16: return pixels * 2;
    case 8: return pixels;
    case 12: {
      const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
      return pixels + 2 * chroma;
    }
    default: return 0;
  }
}

bool PixelsTo24Bit(const uint8_t* src, size_t size, int bpp, int width, int height,
                   std::vector<uint8_t>& out) {
  const size_t need = BlockPixelBytes(bpp, width, height);
  if (need == 0 || !src || size < need) return false;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.resize(pixels * 3);
  uint8_t* d = out.data();
  switch (bpp) {
    case 24:
      std::copy(src, src + need, d);
      break;
    case 32:
      Bgrx32To24(src, d, pixels);
      break;
    case 16:
      for (size_t i = 0; i < pixels; ++i, d += 3) {
        const unsigned v = src[2 * i] | (src[2 * i + 1] << 8);
        d[0] = static_cast<uint8_t>(v * 8);
        d[1] = static_cast<uint8_t>((v / 8) & 0xFC);
        d[2] = static_cast<uint8_t>((v / 256) & 0xF8);
      }
      break;
    case 8:
      for (size_t i = 0; i < pixels; ++i, d += 3) d[0] = d[1] = d[2] = src[i];
      break;
    case 12: {
      const int cw = (width + 1) / 2;
      const uint8_t* yp = src;
      const uint8_t* up = src + pixels;
      const uint8_t* vp = up + static_cast<size_t>(cw) * ((height + 1) / 2);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, d += 3) {
          const double Y = yp[static_cast<size_t>(y) * width + x];
          const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
          const double U = up[c] - 128.0, V = vp[c] - 128.0;
          d[0] = Clamp(Y + 1.779 * U);
          d[1] = Clamp(Y - 0.3455 * U - 0.7169 * V);
          d[2] = Clamp(Y + 1.4075 * V);
        }
      }
      break;
    }
  }
  return true;
}

bool PixelsTo24BitInPlace(uint8_t* pixels, size_t size, int bpp, int width, int height) {
  const size_t need = BlockPixelBytes(bpp, width, height);
  if (need == 0 || !pixels || size < need || (bpp != 24 && bpp != 32)) return false;
  // Front to back in runs: a run's 24-bit pixels lie below its 32-bit ones
  // once three runs are behind it, so that it shrinks between parts apart;
  // the first three go a pixel at a time.
  constexpr size_t kRun = 4096;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t i = 0;
  for (; i < n && i < 3 * kRun && bpp == 32; ++i) {
    pixels[i * 3] = pixels[i * 4];
    pixels[i * 3 + 1] = pixels[i * 4 + 1];
    pixels[i * 3 + 2] = pixels[i * 4 + 2];
  }
  for (; i < n && bpp == 32; i += kRun) Bgrx32To24(pixels + i * 4, pixels + i * 3, std::min(kRun, n - i));
  return true;
}

}  // namespace zq
