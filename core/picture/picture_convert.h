#pragma once
// Pictures inside the library: 24-bit B, G, R, rows packed and bottom-up.
// Depth conversion, fitting into a box and the bicubic resizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/base/export.h"

namespace picture {

// Turns count pixels of the given depth (32, 16 as 5-6-5, 8 as grey) into
// 24-bit B, G, R in out; 24-bit pixels are copied.  False for other depths
// or when src is shorter than count pixels.  The rule is the media format's
// (zq::PixelsTo24Bit).
bool ConvertTo24Bit(const uint8_t* src, size_t srcSize, size_t count, int bitsPerPixel,
                    std::vector<uint8_t>& out);

// The size of a w x h picture fitted into a box, keeping its aspect; a
// picture that fits keeps its size.
BRV_EXPORT void FitSizeKeepAspect(int32_t boxW, int32_t boxH, int32_t w, int32_t h, int32_t& outW,
                       int32_t& outH);

// The cubic B-spline.
double BSplineKernel(double x);

// Bicubic B-spline resampling of src (srcW x srcH) into dst (dstW x dstH).
void BicubicResize(const uint8_t* src, int32_t srcW, int32_t srcH, uint8_t* dst, int32_t dstW,
                   int32_t dstH);

// Large reductions go through an intermediate picture of 2 or 3 times the
// target size.  Returns the number of passes (1 or 2).
int ResizePicture(const uint8_t* src, int32_t srcW, int32_t srcH, uint8_t* dst, int32_t dstW,
                  int32_t dstH);

}  // namespace picture
