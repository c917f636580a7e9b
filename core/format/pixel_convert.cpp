#include "core/format/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zq {

namespace {

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

// Four pixels at a time as three words, without a branch per pixel.
void Bgrx32To24(const uint8_t* src, uint8_t* dst, size_t pixels) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= pixels; i += 4) {
      uint32_t p[4];
      std::memcpy(p, src + i * 4, sizeof p);
      const uint32_t q[3] = {(p[0] & 0xFFFFFFu) | p[1] << 24, (p[1] >> 8 & 0xFFFFu) | p[2] << 16,
                             (p[2] >> 16 & 0xFFu) | p[3] << 8};
      std::memcpy(dst + i * 3, q, sizeof q);
    }
  }
  for (; i < pixels; ++i) {
    const uint8_t b = src[i * 4], g = src[i * 4 + 1], r = src[i * 4 + 2];
    dst[i * 3] = b;
    dst[i * 3 + 1] = g;
    dst[i * 3 + 2] = r;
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
  if (bpp == 32) Bgrx32To24(pixels, pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
  return true;
}

}  // namespace zq
