#pragma once
// The library's own JPEG codec in memory (libjpeg), for the picture files
// and the webcam path.  Errors never end the process: a failed call returns 0.
#include <cstddef>
#include <cstdint>

#include "plat/base/export.h"

namespace picture {

// Codes width x |height| pixels: a negative height means bottom-up B, G, R
// rows, a positive one top-down R, G, B.  quality <= 0 keeps libjpeg's
// default.  The JPEG's length, or 0 when it failed or did not fit in
// dstSize.
BRV_EXPORT size_t JpegEncodeToMemory(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* dst,
                          size_t dstSize, int quality);

// Decodes to bottom-up R, G, B rows (width x 3 bytes each).  The bytes
// written (width x height x 3), or 0 when the data are not a JPEG or the
// picture does not fit in dstSize.  Data that end early decode as far as
// they go.
size_t JpegDecodeFromMemory(const uint8_t* data, size_t size, uint8_t* dst, size_t dstSize,
                            int32_t& width, int32_t& height);

}  // namespace picture
