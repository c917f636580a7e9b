#include "core/format/frame_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace zq {
namespace {

constexpr size_t kWorkArea = 10u * 1024 * 1024;

}  // namespace

FrameBuffers::FrameBuffers(int width, int height) {
  const size_t picture = static_cast<size_t>(width) * height * 3 + 128;
  a = ZeroedBytes(picture);
  b = ZeroedBytes(picture);
  blockBuf = ZeroedBytes(std::max(kWorkArea, static_cast<size_t>(width) * height * 4 + 128));
  yuvBuf = ZeroedBytes(YuvPictureBytes(width, height) + 128);
  scratch = {0, {}, a.data(), a.size()};
  current = {0, {}, b.data(), b.size()};
  block = {0, {}, blockBuf.data(), blockBuf.size()};
  yuv = {0, {}, yuvBuf.data(), yuvBuf.size()};
  if (width > 0 && height > 0) {
    current.block.bitsPerPixel = 24;
    current.block.right = static_cast<uint16_t>(width - 1);
    current.block.bottom = static_cast<uint16_t>(height - 1);
  }
}

int FrameDecoder::Load() {
  Free();
  decoders_.LoadJpeg();
  return decoders_.LoadXvid();
}

void FrameDecoder::Free() { decoders_.Free(); }

bool FrameDecoder::ApplyFrameBlock(const PictureFormat& src, const PictureFormat& target, BlockPicture& scratch,
                                   BlockPicture& current, BlockPicture& block, const uint8_t* payload,
                                   size_t payloadLength, BlockPicture& yuvReference) {
  if (!Prepare(src, current, block, payload, payloadLength, yuvReference)) return false;
  Paste(src.width, src.height, scratch, current, block);
  Widen(std::min<int>(target.width, src.width), current, block);
  return true;
}

bool FrameDecoder::Prepare(const PictureFormat& src, const BlockPicture& current, BlockPicture& block,
                           const uint8_t* payload, size_t payloadLength, BlockPicture& yuvReference) {
  const int W = src.width, H = src.height;
  ScreenBlock& b = block.block;
  const int w = BlockWidth(b), h = BlockHeight(b);
  const size_t picBytes = static_cast<size_t>(W) * H * 3;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || b.right >= W || b.bottom >= H || !current.pixels ||
      current.capacity < picBytes || !block.pixels || block.capacity < static_cast<size_t>(w) * h * 4 ||
      (!payload && payloadLength))
    return false;
  const CombineBase base{current.pixels, W, H, src.bitsPerPixel, yuvReference.pixels, yuvReference.capacity};
  return DecodeBlockTo24(decoders_, b, payload, payloadLength, block.pixels, block.capacity, base, convert_);
}

void FrameDecoder::Paste(int W, int H, BlockPicture& scratch, BlockPicture& current, BlockPicture& block) {
  const ScreenBlock& b = block.block;
  PasteBlock24(b, block.pixels, current.pixels, W, H);
  // current takes the block's header over the whole picture.
  scratch.timeMs = current.timeMs;
  scratch.block = current.block;
  current.timeMs = block.timeMs;
  current.block = b;
  current.block.left = current.block.top = 0;
  current.block.right = static_cast<uint16_t>(W - 1);
  current.block.bottom = static_cast<uint16_t>(H - 1);
}

void FrameDecoder::Widen(int W, const BlockPicture& picture, BlockPicture& block) {
  ScreenBlock& b = block.block;
  const uint16_t oldLeft = b.left, oldRight = b.right;
  WidenToMultipleOf4(W, b.left, b.right);
  const size_t wide = static_cast<size_t>(BlockWidth(b)) * 3;
  const int h = BlockHeight(b);
  if (wide * h > block.capacity) {
    b.left = oldLeft;
    b.right = oldRight;
  } else if (b.left != oldLeft || b.right != oldRight) {
    for (int r = 0; r < h; ++r)
      std::memcpy(block.pixels + r * wide, picture.pixels + (static_cast<size_t>(b.top + r) * W + b.left) * 3, wide);
  }
}

bool FrameDecoder::ApplyFrameBlockScaled(const PictureFormat& src, const PictureFormat& target,
                                         BlockPicture& scratch, BlockPicture& current, BlockPicture& targetScratch,
                                         BlockPicture& targetCurrent, BlockPicture& block, const uint8_t* payload,
                                         size_t payloadLength, BlockPicture& yuvReference) {
  const int TW = target.width, TH = target.height;
  if (TW == src.width && TH == src.height)
    return ApplyFrameBlock(src, target, scratch, current, block, payload, payloadLength, yuvReference);
  if (TW <= 0 || TH <= 0 || !targetCurrent.pixels || targetCurrent.capacity < static_cast<size_t>(TW) * TH * 3 ||
      !Prepare(src, current, block, payload, payloadLength, yuvReference))
    return false;
  const int W = src.width, H = src.height;
  Paste(W, H, scratch, current, block);

  // The changed area, carried over to the target size.
  ScreenBlock& b = block.block;
  const float rx = static_cast<float>(W) / static_cast<float>(TW);
  const float ry = static_cast<float>(H) / static_cast<float>(TH);
  const int l = std::max(0, static_cast<int>(b.left / rx) - 1);
  const int t = std::max(0, static_cast<int>(b.top / ry) - 1);
  const int r = std::min(TW - 1, static_cast<int>(b.right / rx) + 2);
  const int btm = std::min(TH - 1, static_cast<int>(b.bottom / ry) + 2);
  if (l > r || t > btm || static_cast<size_t>(r - l + 1) * (btm - t + 1) * 3 > block.capacity) return false;
  const uint8_t* P = current.pixels;
  uint8_t* out = block.pixels;
  for (int i = t; i <= btm; ++i) {
    const float sy = static_cast<float>(i) * ry;
    const int y0 = std::min(static_cast<int>(sy), H - 1), y1 = std::min(y0 + 1, H - 1);
    const float fy = sy - static_cast<float>(static_cast<int>(sy));
    for (int j = l; j <= r; ++j) {
      const float sx = static_cast<float>(j) * rx;
      const int x0 = std::min(static_cast<int>(sx), W - 1), x1 = std::min(x0 + 1, W - 1);
      const float fx = sx - static_cast<float>(static_cast<int>(sx));
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int x, int y) { return static_cast<float>(P[(static_cast<size_t>(y) * W + x) * 3 + c]); };
        const float v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) +
                        fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1)) + 0.5f;
        *out++ = static_cast<uint8_t>(std::min(255.0f, v));
      }
    }
  }
  b.left = static_cast<uint16_t>(l);
  b.top = static_cast<uint16_t>(t);
  b.right = static_cast<uint16_t>(r);
  b.bottom = static_cast<uint16_t>(btm);
  Paste(TW, TH, targetScratch, targetCurrent, block);
  Widen(TW, targetCurrent, block);
  return true;
}

void WidenToMultipleOf4(int W, uint16_t& left, uint16_t& right) {
  const int w = int{right} - left + 1;
  if (w <= 0 || w % 4 == 0 || W <= 0) return;
  const int pad = 4 - w % 4;
  if (right + pad < W - 1) {
    right = static_cast<uint16_t>(right + pad);
  } else if (left - pad > 0) {
    left = static_cast<uint16_t>(left - pad);
  } else {
    left = 0;
    right = static_cast<uint16_t>(W - 1);
  }
}

FrameDecoder& TheFrameDecoder() {
  static FrameDecoder* d = new FrameDecoder;  // used until the process ends
  return *d;
}

int LoadFrameDecoder() { return TheFrameDecoder().Load(); }

void FreeFrameDecoder() { TheFrameDecoder().Free(); }

bool DecodeFrameBlock(const PictureFormat& geometry, BlockPicture& current, BlockPicture& previous,
                      BlockPicture& block, uint8_t* payload, size_t payloadLength, BlockPicture& yuvReference,
                      int32_t* repackLength) {
  PictureFormat target = geometry;
  target.bitsPerPixel = 24;
  const bool ok = TheFrameDecoder().ApplyFrameBlock(geometry, target, current, previous, block, payload,
                                                    payloadLength, yuvReference);
  if (repackLength && *repackLength > 0) {
    uLongf packed = static_cast<uLongf>(*repackLength);
    const size_t n = static_cast<size_t>(BlockWidth(block.block)) * BlockHeight(block.block) * 3;
    *repackLength = ok && compress2(payload, &packed, block.pixels, static_cast<uLong>(n), 9) == Z_OK
                        ? static_cast<int32_t>(packed)
                        : 0;
  }
  return ok;
}

}  // namespace zq
