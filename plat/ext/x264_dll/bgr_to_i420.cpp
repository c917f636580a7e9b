#include "plat/ext/x264_dll/bgr_to_i420.h"

namespace x264dll {
namespace {

// One output row of luma; written as a plain loop so that the compiler
// vectorises it.
void LumaRow(const uint8_t* s, uint8_t* y, int width) {
  for (int c = 0; c < width; ++c) {
    const int b = s[c * 3], g = s[c * 3 + 1], r = s[c * 3 + 2];
    y[c] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  }
}

}  // namespace

void BgrBottomUpToI420(const uint8_t* bgr, int width, int height, int bgrStride, uint8_t* y, int yStride,
                       uint8_t* u, uint8_t* v, int cStride) {
  for (int r = 0; r < height; r += 2) {
    // Row r of the output is stored row height - 1 - r of the input.
    const uint8_t* s0 = bgr + static_cast<long>(height - 1 - r) * bgrStride;
    const uint8_t* s1 = s0 - bgrStride;
    LumaRow(s0, y + static_cast<long>(r) * yStride, width);
    LumaRow(s1, y + static_cast<long>(r + 1) * yStride, width);
    uint8_t* uo = u + static_cast<long>(r / 2) * cStride;
    uint8_t* vo = v + static_cast<long>(r / 2) * cStride;
    // Each chroma sample from the mean of its 2 x 2 block.
    for (int c = 0; c < width / 2; ++c) {
      const uint8_t* a = s0 + c * 6;
      const uint8_t* b = s1 + c * 6;
      const int sb = (a[0] + a[3] + b[0] + b[3] + 2) >> 2;
      const int sg = (a[1] + a[4] + b[1] + b[4] + 2) >> 2;
      const int sr = (a[2] + a[5] + b[2] + b[5] + 2) >> 2;
      uo[c] = static_cast<uint8_t>(((-38 * sr - 74 * sg + 112 * sb + 128) >> 8) + 128);
      vo[c] = static_cast<uint8_t>(((112 * sr - 94 * sg - 18 * sb + 128) >> 8) + 128);
    }
  }
}

}  // namespace x264dll
