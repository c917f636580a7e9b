#pragma once
/* Test fixtures: a JPEG XR stream of a 24-bit B, G, R picture. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codes w x h pixels (rows in the given order) losslessly; the stream's
   length, or 0. */
size_t TestJxrEncodeBgr24(const uint8_t* pixels, int w, int h, uint8_t* out, size_t outSize);

#ifdef __cplusplus
}
#endif
