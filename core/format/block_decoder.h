#pragma once
// The one decoder of screen blocks (FRAME payloads): a table from
// compression kind to its decoder (zlib, raw, JPEG through the zqtj
// component, JPEG XR, the Xvid kinds, LZMA) and from combine mode to what
// undoes it, then the step to 24 bits and the paste into a picture.
//
// Pictures are 24-bit B, G, R with bottom-up rows, stride width x 3, like the
// blocks' rectangles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/devices/xvid_decoder.h"
#include "core/format/jpeg_component.h"
#include "core/format/jxr_glue.h"
#include "core/format/media_format.h"

#include "plat/base/export.h"

namespace zq {

// A compression kind's bit in a mask of kinds.
constexpr uint32_t KindBit(uint8_t kind) { return kind < 32 ? 1u << kind : 0u; }
inline constexpr uint32_t kEveryKind = 0xFFFFFFFFu;
// The kinds that predict from the blocks before them (MPEG-4), so that none
// of those may be skipped.
inline constexpr uint32_t kPredictedKinds = KindBit(ZQ_COMPRESS_XVID) | KindBit(ZQ_COMPRESS_XVID2);

// The outside decoders of one job.  JPEG XR and Xvid are opened at their
// first block unless given; JPEG only decodes with a component given or
// loaded here.
class BRV_EXPORT BlockDecoders {
 public:
  BlockDecoders() = default;
  ~BlockDecoders() { Free(); }
  BlockDecoders(const BlockDecoders&) = delete;
  BlockDecoders& operator=(const BlockDecoders&) = delete;

  // A component the caller loaded (null: JPEG blocks are not decoded).
  void SetJpeg(zqcore::JpegComponent* jpeg) { jpeg_ = jpeg; }
  // Loads a component of its own for decompression; the component messages
  // tell a missing library or entry.
  void LoadJpeg();
  // JPEG XR factories the caller owns, instead of its own.
  void SetJxr(ZqJxrFactories* jxr);
  // Starts the Xvid decoder now; 1 when it is ready.
  int LoadXvid();
  // Kinds decoded (KindBit); blocks of others fail.  Every kind by default.
  void SetKinds(uint32_t kinds) { kinds_ = kinds; }
  bool Decodes(uint8_t kind) const { return (kinds_ & KindBit(kind)) != 0; }
  // Releases what was opened here and forgets what was given.
  void Free();

  zqcore::JpegComponent* jpeg() const { return jpeg_ && jpeg_->ok() ? jpeg_ : nullptr; }
  ZqJxrFactories* jxr();
  CXvidDecoder* xvid();

 private:
  zqcore::JpegComponent ownJpeg_;
  zqcore::JpegComponent* jpeg_ = nullptr;
  ZqJxrFactories* jxr_ = nullptr;
  bool ownJxr_ = false, jxrTried_ = false;
  CXvidDecoder xvid_;
  bool xvidTried_ = false;
  uint32_t kinds_ = kEveryKind;
};

// Decodes b's payload by its compression kind into dst (capacity bytes).
// zlib, raw and LZMA give the block's pixels at its own depth, JPEG, JPEG
// XR and Xvid 24-bit pixels; `depth` tells which.  False when the kind has
// no decoder here or the data do not give exactly the block's pixels.  Xvid
// pictures may be coded wider and higher than their block: dst needs room
// for the coded picture.
BRV_EXPORT bool DecodeBlockPayload(BlockDecoders& d, const ScreenBlock& b, const uint8_t* data, size_t size, uint8_t* dst,
                        size_t capacity, int& depth);

// What a block's combine mode builds on.
struct CombineBase {
  const uint8_t* picture = nullptr;  // the 24-bit picture under the block
  int32_t width = 0, height = 0;     // its size
  int fileDepth = 24;                // the file's depth (mode 10 of 8-bit files)
  uint8_t* yuv = nullptr;            // the 12-bit blocks' YUV 4:2:0 reference, or null
  size_t yuvCapacity = 0;
};

// Bytes of a YUV 4:2:0 picture of w x h.
size_t YuvPictureBytes(int32_t w, int32_t h);

// Undoes b's combine mode on its decoded pixels (at the depth b names):
// 10 sums along rows, 11 down the rows, 20 adds the picture under the
// block; 12-bit blocks also refresh the YUV reference.  Other modes replace.
void UndoCombineMode(const ScreenBlock& b, uint8_t* pixels, const CombineBase& base);

// Decodes, undoes the combine mode and leaves the block's 24-bit pixels in
// dst (rows of width x 3).  `scratch` holds the depth conversion.
BRV_EXPORT bool DecodeBlockTo24(BlockDecoders& d, const ScreenBlock& b, const uint8_t* data, size_t size, uint8_t* dst,
                     size_t capacity, const CombineBase& base, std::vector<uint8_t>& scratch);

// Whether b's rectangle lies inside a w x h picture.
bool BlockInPicture(const ScreenBlock& b, int32_t w, int32_t h);
// Copies a 24-bit block's rows into a w x h picture at its rectangle;
// nothing (false) when the rectangle lies outside.
BRV_EXPORT bool PasteBlock24(const ScreenBlock& b, const uint8_t* pixels, uint8_t* picture, int32_t w, int32_t h);

}  // namespace zq
