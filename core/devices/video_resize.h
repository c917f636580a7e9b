#pragma once
// Camera pictures to the coding size: bilinear per plane (planar and packed
// YUV, B, G, R).  B, G, R comes bottom-up from the camera and leaves
// top-down, as the encoder reads it.
#include <cstdint>

// One plane: samples `step` bytes apart, rows `stride` bytes apart; value =
// the two-by-two weighted mean plus 0.5, truncated.  flip reads the source
// rows bottom-up.
void ResizePlane(const uint8_t* src, int32_t sw, int32_t sh, int32_t sstride, int32_t sstep, uint8_t* dst,
                 int32_t dw, int32_t dh, int32_t dstride, int32_t dstep, bool flip = false);

// A whole picture of colour space cs (2, 4, 8, 16, 32, 512); false for any
// other space.  Same size B, G, R is only turned upside down.
bool ResizePicture(int32_t cs, const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw,
                   int32_t dh);

// Bytes of a raw picture of that space (0 when not raw).
uint32_t RawPictureBytes(int32_t cs, int32_t width, int32_t height);
