#pragma once
// Screen-block pixels of any stored depth to 24-bit B, G, R, rows packed
// without padding in the block's row order.  One rule for every reader of
// FRAME blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/base/export.h"

namespace zq {

// Bytes a block of this depth and size occupies (12 bits: YUV 4:2:0 planes);
// 0 for an unknown depth or an empty size.
BRV_EXPORT size_t BlockPixelBytes(int bitsPerPixel, int width, int height);

// False when the depth is unknown or `size` is shorter than the block needs.
BRV_EXPORT bool PixelsTo24Bit(const uint8_t* src, size_t size, int bitsPerPixel, int width, int height,
                   std::vector<uint8_t>& out);

// B, G, R, X pixels to B, G, R, between buffers that do not overlap.
BRV_EXPORT void Bgrx32To24(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t pixels);

// The same in the pixels' own buffer, for the depths whose 24-bit form is
// no larger (24 and 32 bits); false for the others, which need PixelsTo24Bit.
BRV_EXPORT bool PixelsTo24BitInPlace(uint8_t* pixels, size_t size, int bitsPerPixel, int width, int height);

}  // namespace zq
