#pragma once
// Turns FRAME records back into full pictures through the block decoder:
// decodes a block, undoes its combine mode, converts it to 24 bits and
// pastes it into the running picture, also at another picture size.
//
// Pictures are 24-bit B, G, R, bottom row first, stride width x 3; block
// rectangles count rows the same way.  One decoder set (JPEG component,
// JPEG XR factories, one Xvid decoder for screen blocks) per process, used by
// one job at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/format/block_decoder.h"
#include "core/format/media_format.h"

#include "plat/base/export.h"

namespace zq {

// The first eight bytes of a media header.
struct PictureFormat {
  uint16_t version = 0;
  uint16_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// A block or a whole picture: the block header of a FRAME record and the
// pixel buffer it owns the use of.
struct BlockPicture {
  uint32_t timeMs = 0;
  ScreenBlock block{};
  uint8_t* pixels = nullptr;
  size_t capacity = 0;  // bytes the buffer holds
};

// Memory that reads as zero without being written: calloc's pages, which
// the system maps in only when first touched (most of a job's buffers never
// are).  Elements made without a value are left as calloc gave them, so
// the vector must only grow into new memory (sized once, as below).
template <typename T>
struct ZeroPagesAllocator {
  using value_type = T;
  ZeroPagesAllocator() = default;
  template <typename U>
  ZeroPagesAllocator(const ZeroPagesAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const ZeroPagesAllocator&) const { return true; }
};
using ZeroedBytes = std::vector<uint8_t, ZeroPagesAllocator<uint8_t>>;

// Buffers of one job, sized once for the largest picture of the file; all
// read as zero at first.
struct BRV_EXPORT FrameBuffers {
  explicit FrameBuffers(int width, int height);
  ZeroedBytes a, b, blockBuf, yuvBuf;
  BlockPicture scratch, current, block, yuv;
};

class BRV_EXPORT FrameDecoder {
 public:
  ~FrameDecoder() { Free(); }
  // Frees a previous set, then loads the JPEG component (component messages
  // when it or an entry is missing), the JPEG XR factories and the Xvid
  // decoder.  1 when the Xvid decoder is ready.
  int Load();
  void Free();

  // Applies one block (header in `block`, coded data in payload) to
  // `current`.  src gives the picture size (and, for combine mode 10, the
  // depth), target the width blocks are widened against.  On return current
  // holds the picture with the block, scratch the former header of current,
  // and block the 24-bit pixels of its rectangle, widened to a multiple of 4
  // pixels.  False, with nothing pasted, when the block does not decode or
  // does not lie inside the picture.
  bool ApplyFrameBlock(const PictureFormat& src, const PictureFormat& target, BlockPicture& scratch,
                       BlockPicture& current, BlockPicture& block, const uint8_t* payload,
                       size_t payloadLength, BlockPicture& yuvReference);

  // The form for a picture of another size: as ApplyFrameBlock and, when the
  // target size differs from the source size, also keeps targetCurrent (a
  // picture of the target size) up to date and leaves in block the changed
  // area in target coordinates, scaled and widened.
  bool ApplyFrameBlockScaled(const PictureFormat& src, const PictureFormat& target, BlockPicture& scratch,
                             BlockPicture& current, BlockPicture& targetScratch, BlockPicture& targetCurrent,
                             BlockPicture& block, const uint8_t* payload, size_t payloadLength,
                             BlockPicture& yuvReference);

 private:
  // Decodes, undoes the combine mode and converts to 24 bits.
  bool Prepare(const PictureFormat& src, const BlockPicture& current, BlockPicture& block, const uint8_t* payload,
               size_t payloadLength, BlockPicture& yuvReference);
  static void Paste(int W, int H, BlockPicture& scratch, BlockPicture& current, BlockPicture& block);
  // Widens the block against width W and fetches its pixels from picture.
  static void Widen(int W, const BlockPicture& picture, BlockPicture& block);

  BlockDecoders decoders_;
  std::vector<uint8_t> convert_;
};

// The process-wide decoder set.
BRV_EXPORT FrameDecoder& TheFrameDecoder();
BRV_EXPORT int LoadFrameDecoder();
BRV_EXPORT void FreeFrameDecoder();

// The split's form: applies the block to the picture in `previous` (which
// names the latest complete picture afterwards; `current` is its partner
// buffer).  When *repackLength is positive on entry, the decoded block's
// 24-bit pixels are also packed with zlib at level 9 into payload (its
// capacity being *repackLength), and *repackLength becomes the packed size, or
// 0 when packing failed or the block did not decode.
BRV_EXPORT bool DecodeFrameBlock(const PictureFormat& geometry, BlockPicture& current, BlockPicture& previous,
                      BlockPicture& block, uint8_t* payload, size_t payloadLength,
                      BlockPicture& yuvReference, int32_t* repackLength);

// Width of a block widened to a multiple of 4 pixels inside a picture of
// width w: the new left and right.
BRV_EXPORT void WidenToMultipleOf4(int pictureWidth, uint16_t& left, uint16_t& right);

}  // namespace zq
