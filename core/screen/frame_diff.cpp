#include "core/screen/frame_diff.h"

#include <cstring>

namespace screen {
namespace {

// Offset of the first differing byte, or n.
size_t FirstDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return i;
  return n;
}

// Offset of the last differing byte, or n when none.
size_t LastDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = n;
  while (i >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i - 8, 8);
    std::memcpy(&y, b + i - 8, 8);
    if (x != y) break;
    i -= 8;
  }
  while (i > 0) {
    --i;
    if (a[i] != b[i]) return i;
  }
  return n;
}

}  // namespace

bool FindChangedRect(const uint8_t* ref, ptrdiff_t refStride, const uint8_t* cur,
                     ptrdiff_t curStride, int32_t width, int32_t height, int bytesPerPixel,
                     BlockRect& out) {
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  auto refRow = [&](int32_t r) { return ref + refStride * r; };
  auto curRow = [&](int32_t r) { return cur + curStride * r; };
  int32_t top = 0;
  while (top < height && std::memcmp(refRow(top), curRow(top), rowBytes) == 0) ++top;
  if (top == height) return false;
  int32_t bottom = height - 1;
  while (bottom > top && std::memcmp(refRow(bottom), curRow(bottom), rowBytes) == 0) --bottom;
  size_t minByte = FirstDiff(refRow(top), curRow(top), rowBytes);
  size_t maxByte = LastDiff(refRow(bottom), curRow(bottom), rowBytes);
  for (int32_t r = top; r <= bottom; ++r) {
    const uint8_t* a = refRow(r);
    const uint8_t* b = curRow(r);
    // Only bytes left of the known leftmost change can lower it, only bytes
    // right of the rightmost can raise it.
    const size_t f = FirstDiff(a, b, minByte);
    if (f < minByte) minByte = f;
    const size_t from = maxByte + 1;
    if (from < rowBytes) {
      const size_t l = LastDiff(a + from, b + from, rowBytes - from);
      if (l != rowBytes - from) maxByte = from + l;
    }
  }
  out.top = top;
  out.bottom = bottom;
  out.left = static_cast<int32_t>(minByte / bytesPerPixel);
  out.right = static_cast<int32_t>(maxByte / bytesPerPixel);
  return true;
}

void WidenRightEdge(BlockRect& r, int32_t width, int bitsPerPixel) {
  if (bitsPerPixel != 32 && r.right < width - 1) ++r.right;
}

void PackBlock(const uint8_t* picture, int32_t width, int bytesPerPixel, const BlockRect& r,
               uint8_t* out) {
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  const size_t blockRow = static_cast<size_t>(r.width()) * bytesPerPixel;
  for (int32_t row = r.top; row <= r.bottom; ++row) {
    std::memcpy(out, picture + rowBytes * row + static_cast<size_t>(r.left) * bytesPerPixel,
                blockRow);
    out += blockRow;
  }
}

}  // namespace screen
