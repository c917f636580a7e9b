#pragma once
// The difference step's search: the one rectangle that holds every pixel in
// which two pictures differ.
#include <cstddef>
#include <cstdint>

namespace screen {

// Inclusive pixel bounds; rows count from the bottom as in the buffers.
struct BlockRect {
  int32_t left = 0;
  int32_t top = 0;     // lower row index
  int32_t right = 0;
  int32_t bottom = 0;  // higher row index
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
  bool operator==(const BlockRect&) const = default;
};

// Compares two pictures of width x height pixels (bytesPerPixel each; rows
// refStride and curStride bytes apart, either may be negative).  False when they are equal;
// otherwise the bounding rectangle of the changed pixels.  The changed rows
// are searched from both ends and each row only where it can widen the
// rectangle, so a small change costs little.
bool FindChangedRect(const uint8_t* ref, ptrdiff_t refStride, const uint8_t* cur,
                     ptrdiff_t curStride,
                     int32_t width, int32_t height, int bytesPerPixel, BlockRect& out);
// Both pictures packed.
inline bool FindChangedRect(const uint8_t* ref, const uint8_t* cur, int32_t width,
                            int32_t height, int bytesPerPixel, BlockRect& out) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * bytesPerPixel;
  return FindChangedRect(ref, stride, cur, stride, width, height, bytesPerPixel, out);
}

// Pixel depths other than 32 bits get their right edge one pixel wider when
// it is not already the last column (the recorder's players expect it).
void WidenRightEdge(BlockRect& r, int32_t width, int bitsPerPixel);

// Copies the rectangle's rows out of a picture, packed without gaps.
void PackBlock(const uint8_t* picture, int32_t width, int bytesPerPixel, const BlockRect& r,
               uint8_t* out);

}  // namespace screen
