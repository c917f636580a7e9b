#include "plat/ext/x264_dll/bgr_to_i420.h"

namespace x264dll {

void BgrBottomUpToI420(const uint8_t* bgr, int width, int height, int bgrStride, uint8_t* y, int yStride,
                       uint8_t* u, uint8_t* v, int cStride) {
  for (int r = 0; r < height; r += 2) {
    // Row r of the output is stored row height - 1 - r of the input.
    const uint8_t* s0 = bgr + static_cast<long>(height - 1 - r) * bgrStride;
    const uint8_t* s1 = s0 - bgrStride;
    uint8_t* y0 = y + static_cast<long>(r) * yStride;
    uint8_t* y1 = y0 + yStride;
    uint8_t* uo = u + static_cast<long>(r / 2) * cStride;
    uint8_t* vo = v + static_cast<long>(r / 2) * cStride;
    for (int c = 0; c < width; c += 2) {
      int sb = 0, sg = 0, sr = 0;
      const uint8_t* px[4] = {s0 + c * 3, s0 + c * 3 + 3, s1 + c * 3, s1 + c * 3 + 3};
      uint8_t* yo[4] = {y0 + c, y0 + c + 1, y1 + c, y1 + c + 1};
      for (int k = 0; k < 4; ++k) {
        const int b = px[k][0], g = px[k][1], rr = px[k][2];
        *yo[k] = static_cast<uint8_t>(((66 * rr + 129 * g + 25 * b + 128) >> 8) + 16);
        sb += b;
        sg += g;
        sr += rr;
      }
      sb = (sb + 2) >> 2;
      sg = (sg + 2) >> 2;
      sr = (sr + 2) >> 2;
      uo[c / 2] = static_cast<uint8_t>(((-38 * sr - 74 * sg + 112 * sb + 128) >> 8) + 128);
      vo[c / 2] = static_cast<uint8_t>(((112 * sr - 94 * sg - 18 * sb + 128) >> 8) + 128);
    }
  }
}

}  // namespace x264dll
