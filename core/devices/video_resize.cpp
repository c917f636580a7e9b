#include "core/devices/video_resize.h"

#include <algorithm>
#include <cstring>

#include "core/devices/capture_formats.h"

void ResizePlane(const uint8_t* src, int32_t sw, int32_t sh, int32_t sstride, int32_t sstep, uint8_t* dst,
                 int32_t dw, int32_t dh, int32_t dstride, int32_t dstep, bool flip) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const float sx = static_cast<float>(sw) / static_cast<float>(dw);
  const float sy = static_cast<float>(sh) / static_cast<float>(dh);
  for (int32_t y = 0; y < dh; ++y) {
    const float fy = static_cast<float>(y) * sy;
    const int32_t y0 = std::min(static_cast<int32_t>(fy), sh - 1);
    const int32_t y1 = std::min(y0 + 1, sh - 1);
    const float wy = fy - static_cast<float>(y0);
    const uint8_t* r0 = src + static_cast<size_t>(flip ? sh - 1 - y0 : y0) * sstride;
    const uint8_t* r1 = src + static_cast<size_t>(flip ? sh - 1 - y1 : y1) * sstride;
    uint8_t* out = dst + static_cast<size_t>(y) * dstride;
    for (int32_t x = 0; x < dw; ++x) {
      const float fx = static_cast<float>(x) * sx;
      const int32_t x0 = std::min(static_cast<int32_t>(fx), sw - 1);
      const int32_t x1 = std::min(x0 + 1, sw - 1);
      const float wx = fx - static_cast<float>(x0);
      const float v = r0[x0 * sstep] * (1 - wx) * (1 - wy) + r0[x1 * sstep] * wx * (1 - wy) +
                      r1[x0 * sstep] * (1 - wx) * wy + r1[x1 * sstep] * wx * wy;
      out[x * dstep] = static_cast<uint8_t>(std::min(255.0f, v + 0.5f));
    }
  }
}

uint32_t RawPictureBytes(int32_t cs, int32_t width, int32_t height) {
  // A camera's size is outside input: no size beyond what a camera has.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return 0;
  const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  switch (cs) {
    case csp::kI420:
    case csp::kYv12: return pixels * 3 / 2;
    case csp::kYuy2:
    case csp::kUyvy:
    case csp::kYvyu: return pixels * 2;
    case csp::kBgr: return pixels * 3;
    default: return 0;
  }
}

bool ResizePicture(int32_t cs, const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw,
                   int32_t dh) {
  switch (cs) {
    case csp::kI420:
    case csp::kYv12: {
      ResizePlane(src, sw, sh, sw, 1, dst, dw, dh, dw, 1);
      const uint8_t* s1 = src + size_t(sw) * sh;
      uint8_t* d1 = dst + size_t(dw) * dh;
      const size_t sc = size_t(sw / 2) * (sh / 2), dc = size_t(dw / 2) * (dh / 2);
      ResizePlane(s1, sw / 2, sh / 2, sw / 2, 1, d1, dw / 2, dh / 2, dw / 2, 1);
      ResizePlane(s1 + sc, sw / 2, sh / 2, sw / 2, 1, d1 + dc, dw / 2, dh / 2, dw / 2, 1);
      return true;
    }
    case csp::kYuy2:
    case csp::kUyvy:
    case csp::kYvyu: {
      // Luma every second byte, each chroma every fourth, within the rows.
      const int32_t luma = cs == csp::kUyvy ? 1 : 0;
      const int32_t chroma = cs == csp::kUyvy ? 0 : 1;
      ResizePlane(src + luma, sw, sh, sw * 2, 2, dst + luma, dw, dh, dw * 2, 2);
      ResizePlane(src + chroma, sw / 2, sh, sw * 2, 4, dst + chroma, dw / 2, dh, dw * 2, 4);
      ResizePlane(src + chroma + 2, sw / 2, sh, sw * 2, 4, dst + chroma + 2, dw / 2, dh, dw * 2, 4);
      return true;
    }
    case csp::kBgr:
      if (sw == dw && sh == dh) {
        for (int32_t y = 0; y < sh; ++y)
          std::memcpy(dst + size_t(y) * dw * 3, src + size_t(sh - 1 - y) * sw * 3, size_t(sw) * 3);
        return true;
      }
      for (int c = 0; c < 3; ++c) ResizePlane(src + c, sw, sh, sw * 3, 3, dst + c, dw, dh, dw * 3, 3, true);
      return true;
    default: return false;
  }
}
