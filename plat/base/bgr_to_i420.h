#pragma once
// 24-bit B, G, R pictures (bottom row first) to planar I420, BT.601 studio
// range: the video encoders' input form.
#include "plat/base/export.h"
#include <cstdint>

namespace plat {

// width and height even; each chroma sample is the mean of its 2 x 2 block.
BRV_EXPORT void BgrBottomUpToI420(const uint8_t* bgr, int width, int height, int bgrStride, uint8_t* y, int yStride,
                       uint8_t* u, uint8_t* v, int cStride);

}  // namespace plat
