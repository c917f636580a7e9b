#include "convert/frame_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/format/lzma_unpack.h"
#include "core/format/pixel_convert.h"
#include "core/picture/key_frame_picture.h"

namespace convert {
namespace {

using zq::BlockHeight;
using zq::BlockWidth;

constexpr size_t kWorkArea = 10u * 1024 * 1024;

size_t YuvBytes(int w, int h) {
  return static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
}

// Mode 10: each byte adds the byte `step` before it along every row.
void RowSums(uint8_t* p, int rowBytes, int rows, int step) {
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = p + static_cast<size_t>(r) * rowBytes;
    for (int i = step; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
  }
}

// Mode 11: each row adds the row below it in storage order.
void ColumnSums(uint8_t* p, int rowBytes, int rows) {
  for (int r = 1; r < rows; ++r) {
    uint8_t* row = p + static_cast<size_t>(r) * rowBytes;
    const uint8_t* prev = row - rowBytes;
    for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  }
}

// The three planes of a 12-bit block of w x h, as (offset, width, height).
struct Plane {
  size_t offset;
  int w, h;
};
void Planes(int w, int h, Plane out[3]) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  out[0] = {0, w, h};
  out[1] = {static_cast<size_t>(w) * h, cw, ch};
  out[2] = {static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch, cw, ch};
}

// Visits each sample of a 12-bit block with its place in the whole-screen
// YUV reference; samples outside the reference are passed over.
template <typename Fn>
void ForYuvSamples(const ScreenBlock& b, int W, int H, Fn&& fn) {
  Plane bp[3], rp[3];
  Planes(BlockWidth(b), BlockHeight(b), bp);
  Planes(W, H, rp);
  for (int k = 0; k < 3; ++k) {
    const int x0 = k == 0 ? b.left : b.left / 2, y0 = k == 0 ? b.top : b.top / 2;
    for (int r = 0; r < bp[k].h && y0 + r < rp[k].h; ++r)
      for (int c = 0; c < bp[k].w && x0 + c < rp[k].w; ++c)
        fn(bp[k].offset + static_cast<size_t>(r) * bp[k].w + c,
           rp[k].offset + static_cast<size_t>(y0 + r) * rp[k].w + x0 + c);
  }
}

}  // namespace

FrameBuffers::FrameBuffers(int width, int height) {
  const size_t picture = static_cast<size_t>(width) * height * 3 + 128;
  a.assign(picture, 0);
  b.assign(picture, 0);
  blockBuf.assign(std::max(kWorkArea, static_cast<size_t>(width) * height * 4 + 128), 0);
  yuvBuf.assign(YuvBytes(width, height) + 128, 0);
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
  jpeg_.Load(zqcore::JpegComponent::Side::Decompress);
  jxr_ = CreateJxrFactories();
  xvid_ = new CXvidDecoder;
  return xvid_->Initialize();
}

void FrameDecoder::Free() {
  jpeg_.Unload();
  if (jxr_) ReleaseJxrFactories(jxr_);
  jxr_ = nullptr;
  delete xvid_;
  xvid_ = nullptr;
}

bool FrameDecoder::Decode(BlockPicture& blk, const uint8_t* payload, size_t length, int& depth) {
  const ScreenBlock& b = blk.block;
  const int w = BlockWidth(b), h = BlockHeight(b);
  depth = b.bitsPerPixel;
  const size_t raw = zq::BlockPixelBytes(depth, w, h);
  switch (b.compressionKind) {
    case ZQ_COMPRESS_ZLIB: {
      uLongf n = static_cast<uLongf>(blk.capacity);
      return raw != 0 && uncompress(blk.pixels, &n, payload, static_cast<uLong>(length)) == Z_OK && n >= raw;
    }
    case ZQ_COMPRESS_RAW:
      if (raw == 0 || length < raw || raw > blk.capacity) return false;
      std::memcpy(blk.pixels, payload, raw);
      return true;
    case ZQ_COMPRESS_JPEG: {
      int jw = 0, jh = 0;
      depth = 24;
      return jpeg_.ok() && jpeg_.Decompress(payload, length, blk.pixels, blk.capacity, jw, jh) && jw == w &&
             jh == h;
    }
    case ZQ_COMPRESS_JPEGXR: {
      int32_t xw = 0, xh = 0;
      depth = 24;
      return jxr_ && DecodeJxrBlock(jxr_, payload, length, blk.pixels, blk.capacity, &xw, &xh) >= 0 &&
             xw == w && xh == h;
    }
    case ZQ_COMPRESS_XVID:
    case ZQ_COMPRESS_XVID2: {
      depth = 24;
      if (!xvid_ || length > INT32_MAX) return false;
      if (xvid_->DecodeBgr(payload, static_cast<int>(length), blk.pixels, blk.capacity) <= 0) return false;
      // Xvid pictures may be wider than their block (coded at a multiple of 4).
      const int xw = xvid_->width();
      if (xw < w || xvid_->height() < h) return false;
      for (int r = 1; r < h && xw != w; ++r)
        std::memmove(blk.pixels + static_cast<size_t>(r) * w * 3, blk.pixels + static_cast<size_t>(r) * xw * 3,
                     static_cast<size_t>(w) * 3);
      return true;
    }
    case ZQ_COMPRESS_LZMA: {
      if (raw == 0 || raw > blk.capacity) return false;
      size_t got = raw;
      return zq::LzmaUnpackBlock(blk.pixels, &got, payload, length) == 0 && got == raw;
    }
    default:
      return false;
  }
}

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
  int depth = 0;
  if (!Decode(block, payload, payloadLength, depth)) return false;

  uint8_t* p = block.pixels;
  const int hdr = b.bitsPerPixel;
  Plane planes[3];
  Planes(w, h, planes);
  switch (b.combineMode) {
    case 10:
      if (hdr == 24) RowSums(p, w * 3, h, 3);
      if (hdr == 12)
        for (const Plane& pl : planes) RowSums(p + pl.offset, pl.w, pl.h, 1);
      if (src.bitsPerPixel == 8) RowSums(p, w, h, 1);
      break;
    case 11:
      if (hdr == 24) ColumnSums(p, w * 3, h);
      if (hdr == 12)
        for (const Plane& pl : planes) ColumnSums(p + pl.offset, pl.w, pl.h);
      if (hdr == 8) ColumnSums(p, w, h);
      break;
    case 20:
      for (int r = 0; r < h && (hdr == 24 || hdr == 8); ++r) {
        const uint8_t* under = current.pixels + (static_cast<size_t>(b.top + r) * W + b.left) * 3;
        if (hdr == 24) {
          uint8_t* row = p + static_cast<size_t>(r) * w * 3;
          for (int i = 0; i < w * 3; ++i) row[i] = static_cast<uint8_t>(row[i] + under[i]);
        } else {
          uint8_t* row = p + static_cast<size_t>(r) * w;
          for (int i = 0; i < w; ++i) row[i] = static_cast<uint8_t>(row[i] + under[i * 3]);
        }
      }
      if (hdr == 12 && yuvReference.pixels && yuvReference.capacity >= YuvBytes(W, H))
        ForYuvSamples(b, W, H, [&](size_t at, size_t ref) {
          p[at] = static_cast<uint8_t>(p[at] + yuvReference.pixels[ref]);
        });
      break;
    default:
      break;
  }
  if (hdr == 12 && yuvReference.pixels && yuvReference.capacity >= YuvBytes(W, H))
    ForYuvSamples(b, W, H, [&](size_t at, size_t ref) { yuvReference.pixels[ref] = p[at]; });

  if (depth != 24) {
    if (!zq::PixelsTo24Bit(p, block.capacity, depth, w, h, convert_)) return false;
    std::memcpy(p, convert_.data(), convert_.size());
  }

  return true;
}

void FrameDecoder::Paste(int W, int H, BlockPicture& scratch, BlockPicture& current, BlockPicture& block) {
  const ScreenBlock& b = block.block;
  const size_t rowBytes = static_cast<size_t>(BlockWidth(b)) * 3;
  for (int r = 0; r < BlockHeight(b); ++r)
    std::memcpy(current.pixels + (static_cast<size_t>(b.top + r) * W + b.left) * 3, block.pixels + r * rowBytes,
                rowBytes);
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

}  // namespace convert
