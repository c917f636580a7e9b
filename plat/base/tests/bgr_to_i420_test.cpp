// The encoder's colour conversion against the plain per-pixel formulas
// (BT.601 studio range, each chroma sample from the rounded mean of its
// 2 x 2 block): the fast rows and the leftover columns must both match.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "plat/base/bgr_to_i420.h"

namespace {

struct Planes {
  std::vector<uint8_t> y, u, v;
};

// Output row r is input row height - 1 - r.
Planes Reference(const std::vector<uint8_t>& bgr, int w, int h, int stride) {
  Planes p{std::vector<uint8_t>(static_cast<size_t>(w) * h), std::vector<uint8_t>(static_cast<size_t>(w / 2) * (h / 2)),
           std::vector<uint8_t>(static_cast<size_t>(w / 2) * (h / 2))};
  auto px = [&](int x, int row, int c) { return int{bgr[static_cast<size_t>(h - 1 - row) * stride + x * 3 + c]}; };
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      p.y[static_cast<size_t>(r) * w + x] =
          static_cast<uint8_t>(((66 * px(x, r, 2) + 129 * px(x, r, 1) + 25 * px(x, r, 0) + 128) >> 8) + 16);
  for (int r = 0; r < h / 2; ++r)
    for (int x = 0; x < w / 2; ++x) {
      int mean[3];
      for (int c = 0; c < 3; ++c)
        mean[c] = (px(2 * x, 2 * r, c) + px(2 * x + 1, 2 * r, c) + px(2 * x, 2 * r + 1, c) +
                   px(2 * x + 1, 2 * r + 1, c) + 2) >> 2;
      const int b = mean[0], g = mean[1], rr = mean[2];
      p.u[static_cast<size_t>(r) * (w / 2) + x] = static_cast<uint8_t>(((-38 * rr - 74 * g + 112 * b + 128) >> 8) + 128);
      p.v[static_cast<size_t>(r) * (w / 2) + x] = static_cast<uint8_t>(((112 * rr - 94 * g - 18 * b + 128) >> 8) + 128);
    }
  return p;
}

TEST(BgrToI420Test, MatchesThePerPixelFormulasAtEverySize) {
  struct Case {
    int width, height, strideExtra;  // strideExtra: bytes past each row (an odd source width)
  } cases[] = {{2, 2, 0}, {16, 2, 0}, {18, 4, 3}, {30, 6, 0}, {32, 8, 0}, {46, 10, 3}, {1280, 16, 0}, {1366, 12, 3}};
  std::mt19937 rng(37);
  for (const Case& k : cases) {
    const int stride = k.width * 3 + k.strideExtra;
    for (int fill = 0; fill < 3; ++fill) {
      // Random noise, then the extremes (black and white blocks) where the
      // sums come nearest the limits of their lanes.
      std::vector<uint8_t> bgr(static_cast<size_t>(stride) * k.height);
      for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = fill == 0 ? static_cast<uint8_t>(rng()) : fill == 1 ? 255 : (i / 3 % 2 ? 255 : 0);
      if (fill == 2)
        for (size_t i = 0; i < bgr.size(); i += 7) bgr[i] = 0;  // saturated colours among the extremes
      const Planes want = Reference(bgr, k.width, k.height, stride);
      // Strides wider than the planes: nothing is written past a row.
      const int yStride = k.width + 5, cStride = k.width / 2 + 3;
      std::vector<uint8_t> y(static_cast<size_t>(yStride) * k.height, 7), u(static_cast<size_t>(cStride) * k.height / 2, 7),
          v(u.size(), 7);
      plat::BgrBottomUpToI420(bgr.data(), k.width, k.height, stride, y.data(), yStride, u.data(), v.data(), cStride);
      int wrong = 0, spilled = 0;
      for (int r = 0; r < k.height; ++r)
        for (int x = 0; x < yStride; ++x) {
          const uint8_t got = y[static_cast<size_t>(r) * yStride + x];
          if (x < k.width) wrong += got != want.y[static_cast<size_t>(r) * k.width + x];
          else spilled += got != 7;
        }
      for (int r = 0; r < k.height / 2; ++r)
        for (int x = 0; x < cStride; ++x) {
          const size_t at = static_cast<size_t>(r) * cStride + x;
          if (x < k.width / 2) {
            const size_t ref = static_cast<size_t>(r) * (k.width / 2) + x;
            wrong += (u[at] != want.u[ref]) + (v[at] != want.v[ref]);
          } else {
            spilled += (u[at] != 7) + (v[at] != 7);
          }
        }
      EXPECT_EQ(wrong, 0) << k.width << "x" << k.height << " fill " << fill;
      EXPECT_EQ(spilled, 0) << k.width << "x" << k.height << " fill " << fill;
    }
  }
}

}  // namespace
