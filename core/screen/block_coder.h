#pragma once
// Codes one block of screen pixels: zlib at level 3, or JPEG through the
// outside component when zlib cannot bring a large block under a seventh
// of its raw size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/screen/frame_diff.h"
#include "core/format/jpeg_component.h"
#include "core/screen/zlib_packer.h"

namespace screen {

// Largest zlib output accepted before JPEG is tried.
size_t ZlibBudget(size_t rawSize, size_t capacity);

// Which coder a block ends with, given what zlib made of it.
enum class BlockCoding { Zlib, TryJpeg };
BlockCoding ChooseCoding(size_t rawSize, bool zlibFitBudget, bool jpegAvailable);

class BlockCoder {
 public:
  // jpeg may be null or not loaded: every block is then coded with zlib.
  BlockCoder(zqcore::JpegComponent* jpeg, int bitsPerPixel);

  // Codes the packed rows of a block of r.width() x r.height() pixels into
  // out (capacity bytes).  The coded length (0 when nothing fits) and the
  // compression kind.
  size_t Code(const uint8_t* pixels, const BlockRect& r, uint8_t* out, size_t capacity,
              uint8_t& compressionKind);

 private:
  zqcore::JpegComponent* jpeg_;
  ZlibPacker zlib_;
  const int bpp_;
  std::vector<uint8_t> convert_;  // 5-6-5 blocks as B, G, R for JPEG
};

}  // namespace screen
