#include "core/picture/picture_convert.h"

#include <climits>

#include "core/format/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace picture {

bool ConvertTo24Bit(const uint8_t* src, size_t srcSize, size_t count, int bitsPerPixel,
                    std::vector<uint8_t>& out) {
  if (count > static_cast<size_t>(INT32_MAX)) return false;
  return zq::PixelsTo24Bit(src, srcSize, bitsPerPixel, static_cast<int>(count), 1, out);
}

void FitSizeKeepAspect(int32_t boxW, int32_t boxH, int32_t w, int32_t h, int32_t& outW,
                       int32_t& outH) {
  if (w <= boxW && h <= boxH) {
    outW = w;
    outH = h;
    return;
  }
  const double hh = static_cast<double>(boxW) / w * h;
  if (hh > boxH) {
    outW = static_cast<int32_t>(w * (static_cast<double>(boxH) / h));
    outH = boxH;
  } else {
    outW = boxW;
    outH = static_cast<int32_t>(hh);
  }
}

double BSplineKernel(double x) {
  if (x > 2) return 0;
  auto p = [](double t) { return t > 0 ? t * t * t : 0.0; };
  return (p(x + 2) - 4 * p(x + 1) + 6 * p(x) - 4 * p(x - 1)) / 6;
}

void BicubicResize(const uint8_t* src, int32_t srcW, int32_t srcH, uint8_t* dst, int32_t dstW,
                   int32_t dstH) {
  const float sxScale = static_cast<float>(srcW) / static_cast<float>(dstW);
  const float syScale = static_cast<float>(srcH) / static_cast<float>(dstH);
  for (int32_t i = 0; i < dstH; ++i) {
    const double sy = static_cast<double>(syScale) * i - 0.5;
    const double fy = std::floor(sy), dy = sy - fy;
    for (int32_t j = 0; j < dstW; ++j) {
      const double sx = static_cast<double>(sxScale) * j - 0.5;
      const double fx = std::floor(sx), dx = sx - fx;
      double sum[3] = {0, 0, 0};
      for (int m = -1; m <= 2; ++m) {
        const double wy = BSplineKernel(m - dy);
        const int32_t row = std::clamp(static_cast<int32_t>(fy) + m, 0, srcH - 1);
        for (int n = -1; n <= 2; ++n) {
          const double wx = BSplineKernel(dx - n);
          const int32_t col = std::clamp(static_cast<int32_t>(fx) + n, 0, srcW - 1);
          const uint8_t* p = src + (static_cast<size_t>(row) * srcW + col) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += wx * wy * p[c];
        }
      }
      uint8_t* o = dst + (static_cast<size_t>(i) * dstW + j) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(sum[c], 0.0, 255.0));
    }
  }
}

int ResizePicture(const uint8_t* src, int32_t srcW, int32_t srcH, uint8_t* dst, int32_t dstW,
                  int32_t dstH) {
  if (srcW < 3 * dstW) {
    BicubicResize(src, srcW, srcH, dst, dstW, dstH);
    return 1;
  }
  const int k = srcW < 5 * dstW ? 2 : 3;
  std::vector<uint8_t> mid(static_cast<size_t>(k) * dstW * k * dstH * 3);
  BicubicResize(src, srcW, srcH, mid.data(), k * dstW, k * dstH);
  BicubicResize(mid.data(), k * dstW, k * dstH, dst, dstW, dstH);
  return 2;
}

}  // namespace picture
