#pragma once
// The screen-block codec of the editing jobs: decodes FRAME payloads of any
// compression kind to 24-bit pixels and codes pixel blocks back, keeping a
// reference picture of the whole frame so that a partly changed block is
// written as sub-blocks over just its changed regions.
//
// One job owns one codec from OpenBlockCodec to CloseBlockCodec; blocks go
// through it in the output's time order.  Pixel rows are stored bottom-up,
// 3 bytes per pixel (B, G, R), rows without gaps.
#include "plat/base/export.h"
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/format/block_decoder.h"
#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"

namespace advedit {

// A screen block in memory: its time, the FRAME's block header and its data.
struct CodecBlock {
  uint32_t time = 0;
  ScreenBlock head{};
  const uint8_t* data = nullptr;
};

// ScreenBlock.flags set by this codec.
inline constexpr uint8_t kBlockCodecPassed = 0x02;
inline constexpr uint8_t kBlockSubBlock = 0x04;

class BRV_EXPORT BlockCodec {
 public:
  static constexpr size_t kBufferBytes = 0xA00000;
  static constexpr int kMaxBlocks = 1024;
  // Regions found in one block before merging; a noisier block is coded
  // whole, so that merging stays bounded.
  static constexpr size_t kMaxRegions = 4096;
  static constexpr int32_t kMaxSide = 8192;
  // Largest frame area (a 5K screen fits); bounds the codec's buffers.
  static constexpr int64_t kMaxPixels = int64_t{4096} * 4096;

  BlockCodec() = default;
  ~BlockCodec() { CloseBlockCodec(); }
  BlockCodec(const BlockCodec&) = delete;
  BlockCodec& operator=(const BlockCodec&) = delete;

  // Geometry from the header.  The JPEG component is loaded here; without it
  // JPEG is neither tried nor decoded, and the open fails only when
  // jpegRequired.  False as well for a side outside 1..kMaxSide or an area
  // above kMaxPixels.
  bool OpenBlockCodec(const ZQ_Header& header, bool jpegRequired = false);
  bool IsOpen() const { return open_; }
  bool HasJpeg() const { return jpegC_.ok() && jpegD_.ok(); }
  // Frame geometry of the following blocks; the reference picture covers it.
  // False when it exceeds the geometry the codec was opened with.
  bool SetBlockCodecFrame(uint8_t depth, int32_t width, int32_t height);

  // Decodes a payload of the given kind into dst (capacity bytes) as 24-bit
  // pixels: b's depth becomes 24 and length the pixel bytes.  False when the
  // rectangle lies outside the frame, the kind has no decoder here or the
  // data do not give the block's pixels.  Predicted blocks add the
  // reference picture, or the caller's picture of the frame when given.
  bool DecodeBlock(ScreenBlock& b, uint8_t* dst, size_t capacity, size_t& length,
                   const uint8_t* src, size_t srcLength, uint8_t kind,
                   const uint8_t* reference = nullptr);

  // Codes one block (header and payload) against the reference picture.
  // The number of output blocks (blocks()/lengths()), or -1 when the block
  // cannot be decoded or LZMA fails.  The reference then shows the block.
  int ReencodeBlock(const CodecBlock& in, size_t length);
  // Codes raw pixels of the block's own depth without a reference: zlib at
  // level 3, JPEG for a large block zlib cannot bring under a seventh.
  // 1, or -1 when the pixels do not fit the rectangle.
  int EncodeRawBlock(const CodecBlock& in, size_t pixelBytes);

  void CloseBlockCodec();

  // The last call's output blocks; their data lie in one buffer, in order.
  const CodecBlock* blocks() const { return out_.data(); }
  const uint32_t* lengths() const { return lengths_.data(); }
  const uint8_t* reference() const { return reference_.data(); }
  int32_t frameWidth() const { return width_; }
  int32_t frameHeight() const { return height_; }
  int successfulSubBlockings() const { return subBlockings_; }

 private:
  bool InFrame(const ScreenBlock& b) const;
  void PasteIntoReference(const ScreenBlock& b, const uint8_t* pixels);
  int EncodeDecoded();
  // Sub-blocks of the working block; 0 when it cannot be split.
  int SubBlock();
  bool JpegBack(const uint8_t* jpeg, size_t size, uint8_t* dst, size_t capacity, int32_t w,
                int32_t h);

  bool open_ = false;
  uint16_t version_ = 0;
  uint8_t depth_ = 24;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t openWidth_ = 0;
  int32_t openHeight_ = 0;

  std::vector<uint8_t> reference_;
  CodecBlock work_;
  std::vector<uint8_t> workData_;
  std::vector<uint8_t> spare_;  // sub-blocking mask
  std::vector<uint8_t> diff_;
  std::vector<uint8_t> bufA_, bufB_, bufC_;
  std::vector<uint8_t> converted_;
  std::vector<CodecBlock> out_;
  std::vector<uint32_t> lengths_;

  zqcore::JpegComponent jpegC_;
  zqcore::JpegComponent jpegD_;
  zq::BlockDecoders decoders_;  // JPEG through jpegD_

  int subBlockings_ = 0;
  size_t maxBefore_ = 0, totalBefore_ = 0, maxAfter_ = 0, totalAfter_ = 0;
};

// Copies a 24-bit block's rows into a picture of the frame's width at the
// block's rectangle.  Nothing when the rectangle lies outside the frame.
void PasteBlock(int32_t frameWidth, int32_t frameHeight, const ScreenBlock& b,
                const uint8_t* pixels, uint8_t* picture);

}  // namespace advedit
