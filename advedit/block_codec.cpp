#include "advedit/block_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "advedit/adv_trace.h"
#include "advedit/lzma_pack.h"
#include "core/format/pixel_convert.h"
#include "ext/zqtj/zqtj.h"

namespace advedit {
namespace {

constexpr size_t kZlibFullBudget = BlockCodec::kBufferBytes;
constexpr size_t kRawJpegThreshold = 256000;
constexpr size_t kJpegTrialCapacity = 0x9FFF00;
// Pair tests allowed in one merge before the block is coded whole.
constexpr uint64_t kMaxMergeTests = 20'000'000;

struct Rect {
  int32_t l, t, r, b;  // inclusive
  int64_t Area() const { return int64_t{r - l + 1} * (b - t + 1); }
};

Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

// The intersection test treats right and bottom as exclusive.
bool Overlap(const Rect& a, const Rect& b) {
  return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
}

bool Mergeable(const Rect& a, const Rect& b) {
  if (Overlap(a, b)) return true;
  const int64_t u = Union(a, b).Area();
  const int64_t sum = a.Area() + b.Area();
  return u < sum + 400 || static_cast<double>(u) < 1.2 * static_cast<double>(sum);
}

size_t ZlibPack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  uLongf len = capacity;
  if (compress2(dst, &len, src, n, 3) != Z_OK) return 0;
  return len;
}

}  // namespace

void PasteBlock(int32_t frameWidth, int32_t frameHeight, const ScreenBlock& b,
                const uint8_t* pixels, uint8_t* picture) {
  zq::PasteBlock24(b, pixels, picture, frameWidth, frameHeight);
}

bool BlockCodec::OpenBlockCodec(const ZQ_Header& header, bool jpegRequired) {
  CloseBlockCodec();
  if (header.width == 0 || header.height == 0 || header.width > kMaxSide ||
      header.height > kMaxSide || int64_t{header.width} * header.height > kMaxPixels)
    return false;
  version_ = header.version;
  depth_ = static_cast<uint8_t>(header.bitsPerPixel);
  width_ = openWidth_ = header.width;
  height_ = openHeight_ = header.height;
  const size_t pixels = size_t(width_) * height_ + 32;
  try {
    bufA_.assign(kBufferBytes, 0);
    bufB_.assign(kBufferBytes, 0);
    bufC_.assign(kBufferBytes, 0);
    out_.assign(kMaxBlocks, CodecBlock{});
    lengths_.assign(kMaxBlocks, 0);
    reference_.assign(pixels * 3, 0);
    diff_.assign(pixels * 3, 0);
    spare_.assign(pixels * 4, 0);
    workData_.assign(pixels * 4, 0);
  } catch (const std::bad_alloc&) {
    CloseBlockCodec();
    return false;
  }
  // Load shows the component message itself; one message is enough.
  if (jpegC_.Load(zqcore::JpegComponent::Side::Compress) == plat::BindStatus::Ok)
    jpegD_.Load(zqcore::JpegComponent::Side::Decompress);
  if (!HasJpeg()) {
    LogMessage(jpegC_.status() == plat::BindStatus::Missing ? "Load libzqtj.so error!"
                                                            : "get tj func error!");
    if (jpegRequired) {
      CloseBlockCodec();
      return false;
    }
  }
  decoders_.SetJpeg(&jpegD_);
  open_ = true;
  return true;
}

bool BlockCodec::SetBlockCodecFrame(uint8_t depth, int32_t width, int32_t height) {
  if (!open_ || width <= 0 || height <= 0 ||
      int64_t{width} * height > int64_t{openWidth_} * openHeight_)
    return false;
  depth_ = depth;
  width_ = width;
  height_ = height;
  return true;
}

bool BlockCodec::InFrame(const ScreenBlock& b) const {
  return b.left <= b.right && b.top <= b.bottom && b.right < width_ && b.bottom < height_;
}

void BlockCodec::PasteIntoReference(const ScreenBlock& b, const uint8_t* pixels) {
  PasteBlock(width_, height_, b, pixels, reference_.data());
}

bool BlockCodec::JpegBack(const uint8_t* jpeg, size_t size, uint8_t* dst, size_t capacity,
                          int32_t w, int32_t h) {
  int jw = 0, jh = 0;
  return jpegD_.ok() && jpegD_.Decompress(jpeg, size, dst, capacity, jw, jh) && jw == w && jh == h;
}

bool BlockCodec::DecodeBlock(ScreenBlock& b, uint8_t* dst, size_t capacity, size_t& length,
                             const uint8_t* src, size_t srcLength, uint8_t kind,
                             const uint8_t* reference) {
  length = 0;
  if (!open_ || !InFrame(b) || !src) return false;
  ScreenBlock coded = b;
  coded.compressionKind = kind;
  const zq::CombineBase base{reference ? reference : reference_.data(), width_, height_, depth_, nullptr, 0};
  if (!zq::DecodeBlockTo24(decoders_, coded, src, srcLength, dst, capacity, base, converted_)) return false;
  length = size_t(zq::BlockWidth(b)) * zq::BlockHeight(b) * 3;
  b.bitsPerPixel = 24;
  b.combineMode = zq::kCombineReplace;
  return true;
}

int BlockCodec::ReencodeBlock(const CodecBlock& in, size_t length) {
  if (!open_ || !in.data || length > kBufferBytes) return -1;
  work_.time = in.time;
  work_.head = in.head;
  size_t n = 0;
  if (!DecodeBlock(work_.head, workData_.data(), workData_.size(), n, in.data, length,
                   in.head.compressionKind))
    return -1;
  work_.data = workData_.data();
  ScreenBlock head = in.head;
  const uint8_t kind = in.head.compressionKind;
  if (kind == ZQ_COMPRESS_JPEG || kind == ZQ_COMPRESS_JPEGXR || kind == ZQ_COMPRESS_XVID ||
      kind == ZQ_COMPRESS_XVID2) {
    head.bitsPerPixel = 24;
    head.flags |= kBlockCodecPassed;
  }
  if (head.flags & kBlockCodecPassed) {
    PasteIntoReference(work_.head, workData_.data());
    std::memcpy(bufA_.data(), in.data, length);
    out_[0] = {in.time, head, bufA_.data()};
    lengths_[0] = static_cast<uint32_t>(length);
    return 1;
  }
  work_.head.flags |= kBlockCodecPassed;
  return EncodeDecoded();
}

int BlockCodec::EncodeDecoded() {
  ScreenBlock& b = work_.head;
  uint8_t* px = workData_.data();
  const int32_t w = zq::BlockWidth(b), h = zq::BlockHeight(b);
  const size_t raw = size_t(w) * h * 3;
  if (!(b.flags & zq::kBlockKeyFrame)) {
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* ref = reference_.data() + (size_t(b.top + r) * width_ + b.left) * 3;
      const uint8_t* row = px + size_t(r) * w * 3;
      uint8_t* d = diff_.data() + size_t(r) * w * 3;
      for (size_t i = 0; i < size_t(w) * 3; ++i) d[i] = static_cast<uint8_t>(row[i] - ref[i]);
    }
    const size_t packedRaw = ZlibPack(bufB_.data(), bufB_.size(), px, raw);
    const size_t packedDiff = ZlibPack(bufB_.data(), bufB_.size(), diff_.data(), raw);
    if (packedRaw && packedDiff && packedDiff < packedRaw * 3 / 4) {
      const int n = SubBlock();
      if (n > 0) {
        PasteIntoReference(b, px);
        return n;
      }
      LogMessage("warning!!!!, sub_blocking fail");
    }
  }
  ScreenBlock head = b;
  head.combineMode = zq::kCombineReplace;
  head.compressionKind = ZQ_COMPRESS_LZMA;
  size_t len = kBufferBytes;
  if (LzmaPackBlock(bufA_.data(), &len, px, raw, 9) != 0) return -1;
  if (len > 8192 && len > raw / 12 && HasJpeg()) {
    const size_t jl = jpegC_.Compress(px, w, h, ZQTJ_PF_BGR, bufB_.data(), kJpegTrialCapacity);
    if (jl > 0 && static_cast<double>(jl) < 0.7 * static_cast<double>(len) &&
        JpegBack(bufB_.data(), jl, px, workData_.size(), w, h)) {
      std::memcpy(bufA_.data(), bufB_.data(), jl);
      head.compressionKind = ZQ_COMPRESS_JPEG;
      len = jl;
    }
  }
  out_[0] = {work_.time, head, bufA_.data()};
  lengths_[0] = static_cast<uint32_t>(len);
  PasteIntoReference(b, px);
  return 1;
}

int BlockCodec::SubBlock() {
  const ScreenBlock& b = work_.head;
  uint8_t* px = workData_.data();
  const int32_t w = zq::BlockWidth(b), h = zq::BlockHeight(b);
  LogMessage("sub_blocking L%d T%d R%d B%d", b.left, b.top, b.right, b.bottom);
  uint8_t* mask = spare_.data();
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint8_t* d = diff_.data() + i * 3;
    mask[i] = (d[0] | d[1] | d[2]) ? 1 : 0;
  }
  std::vector<Rect> rects;
  std::vector<uint32_t> queue;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (mask[size_t(y) * w + x] != 1) continue;
      if (rects.size() >= kMaxRegions) {
        LogMessage("sub_blocking error: too much sub_block.");
        return 0;
      }
      Rect r{x, y, x, y};
      queue.clear();
      queue.push_back(uint32_t(y) << 16 | uint32_t(x));
      mask[size_t(y) * w + x] = 3;
      for (size_t q = 0; q < queue.size(); ++q) {
        const int32_t qx = queue[q] & 0xFFFF, qy = queue[q] >> 16;
        r.l = std::min(r.l, qx);
        r.r = std::max(r.r, qx);
        r.t = std::min(r.t, qy);
        r.b = std::max(r.b, qy);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = qx + dx, ny = qy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            uint8_t& m = mask[size_t(ny) * w + nx];
            if (m != 1) continue;
            m = 3;
            queue.push_back(uint32_t(ny) << 16 | uint32_t(nx));
          }
      }
      rects.push_back(r);
    }
  maxBefore_ = std::max(maxBefore_, rects.size());
  totalBefore_ += rects.size();
  LogMessage("--- before union size --- %d\n", static_cast<int>(rects.size()));
  if (rects.empty()) return 0;
  // Merged pairs are replaced in place and the walk goes on, so that each
  // walk costs n^2 tests; the test budget bounds noisy blocks.
  uint64_t tests = 0;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size();) {
        if (++tests > kMaxMergeTests) {
          LogMessage("sub_blocking error: too much sub_block.");
          return 0;
        }
        if (Mergeable(rects[i], rects[j])) {
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          j = i + 1;
        } else {
          ++j;
        }
      }
  }
  maxAfter_ = std::max(maxAfter_, rects.size());
  totalAfter_ += rects.size();
  LogMessage("--- after union size --- %d\n", static_cast<int>(rects.size()));
  for (const Rect& r : rects)
    for (int32_t y = r.t; y <= r.b; ++y)
      for (int32_t x = r.l; x <= r.r; ++x) mask[size_t(y) * w + x] |= 4;
  for (size_t i = 0; i < size_t(w) * h; ++i)
    if ((mask[i] & 1) && !(mask[i] & 4)) {
      LogMessage("+++ sub_blocking error");
      return 0;
    }
  if (rects.size() > static_cast<size_t>(kMaxBlocks)) {
    LogMessage("sub_blocking error: too much sub_block.");
    return 0;
  }
  size_t offset = 0;
  for (size_t k = 0; k < rects.size(); ++k) {
    const Rect& r = rects[k];
    LogMessage("after union l(%d) t(%d) r(%d) b(%d)", r.l, r.t, r.r, r.b);
    const int32_t rw = r.r - r.l + 1, rh = r.b - r.t + 1;
    const size_t bytes = size_t(rw) * rh * 3;
    for (int32_t y = 0; y < rh; ++y)
      std::memcpy(bufB_.data() + size_t(y) * rw * 3, px + (size_t(r.t + y) * w + r.l) * 3,
                  size_t(rw) * 3);
    uint8_t* dst = bufA_.data() + offset;
    size_t len = kBufferBytes - offset;
    if (LzmaPackBlock(dst, &len, bufB_.data(), bytes, 9) != 0) return 0;
    uint8_t kind = ZQ_COMPRESS_LZMA;
    if (len > 128 && len > bytes / 8 && HasJpeg()) {
      const size_t joff = offset + ((len + 15) & ~size_t{15});
      if (joff < kBufferBytes) {
        const size_t jl = jpegC_.Compress(bufB_.data(), rw, rh, ZQTJ_PF_BGR, bufA_.data() + joff,
                                          kBufferBytes - joff);
        if (jl > 0 && jl < len / 4 &&
            JpegBack(bufA_.data() + joff, jl, bufC_.data(), bufC_.size(), rw, rh)) {
          LogMessage("jpeg is better:xptr=%p, %d < %d", static_cast<void*>(bufA_.data() + joff),
                     static_cast<int>(jl), static_cast<int>(len));
          std::memmove(dst, bufA_.data() + joff, jl);
          kind = ZQ_COMPRESS_JPEG;
          len = jl;
          for (int32_t y = 0; y < rh; ++y)
            std::memcpy(px + (size_t(r.t + y) * w + r.l) * 3, bufC_.data() + size_t(y) * rw * 3,
                        size_t(rw) * 3);
        }
      }
    }
    ScreenBlock sb{};
    sb.bitsPerPixel = 24;
    sb.combineMode = zq::kCombineReplace;
    sb.compressionKind = kind;
    sb.flags = static_cast<uint8_t>(b.flags | kBlockCodecPassed | kBlockSubBlock);
    sb.left = static_cast<uint16_t>(b.left + r.l);
    sb.top = static_cast<uint16_t>(b.top + r.t);
    sb.right = static_cast<uint16_t>(b.left + r.r);
    sb.bottom = static_cast<uint16_t>(b.top + r.b);
    out_[k] = {work_.time, sb, dst};
    lengths_[k] = static_cast<uint32_t>(len);
    offset += len;
  }
  ++subBlockings_;
  return static_cast<int>(rects.size());
}

int BlockCodec::EncodeRawBlock(const CodecBlock& in, size_t pixelBytes) {
  if (!open_ || !in.data || !InFrame(in.head)) return -1;
  const int32_t w = zq::BlockWidth(in.head), h = zq::BlockHeight(in.head);
  const size_t need = zq::BlockPixelBytes(in.head.bitsPerPixel, w, h);
  if (need == 0 || pixelBytes < need || pixelBytes > kBufferBytes) return -1;
  ScreenBlock head = in.head;
  head.combineMode = zq::kCombineReplace;
  head.compressionKind = ZQ_COMPRESS_ZLIB;
  const size_t budget = pixelBytes > kRawJpegThreshold ? pixelBytes / 7 : kZlibFullBudget;
  size_t len = ZlibPack(bufA_.data(), budget, in.data, pixelBytes);
  if (len == 0) {
    size_t jl = 0;
    if (HasJpeg()) {
      const uint8_t* src = in.data;
      int format = ZQTJ_PF_BGR;
      switch (in.head.bitsPerPixel) {
        case 8: format = ZQTJ_PF_GRAY; break;
        case 24: break;
        case 32: format = ZQTJ_PF_BGRA; break;
        default:
          if (zq::PixelsTo24Bit(in.data, pixelBytes, in.head.bitsPerPixel, w, h, converted_) &&
              converted_.size() <= bufC_.size()) {
            std::memcpy(bufC_.data(), converted_.data(), converted_.size());
            src = bufC_.data();
          } else {
            src = nullptr;
          }
      }
      if (src) jl = jpegC_.Compress(src, w, h, format, bufA_.data(), kBufferBytes);
    }
    if (jl > 0) {
      head.compressionKind = ZQ_COMPRESS_JPEG;
      len = jl;
    } else {
      len = ZlibPack(bufA_.data(), kZlibFullBudget, in.data, pixelBytes);
      if (len == 0) return -1;
    }
  }
  out_[0] = {in.time, head, bufA_.data()};
  lengths_[0] = static_cast<uint32_t>(len);
  return 1;
}

void BlockCodec::CloseBlockCodec() {
  if (subBlockings_ > 0)
    LogMessage("block size: %d(avg:%d) => %d(avg:%d)", static_cast<int>(maxBefore_),
               static_cast<int>(totalBefore_ / subBlockings_), static_cast<int>(maxAfter_),
               static_cast<int>(totalAfter_ / subBlockings_));
  decoders_.Free();
  jpegC_.Unload();
  jpegD_.Unload();
  for (auto* v : {&reference_, &diff_, &spare_, &workData_, &bufA_, &bufB_, &bufC_, &converted_}) {
    v->clear();
    v->shrink_to_fit();
  }
  out_.clear();
  lengths_.clear();
  subBlockings_ = 0;
  maxBefore_ = totalBefore_ = maxAfter_ = totalAfter_ = 0;
  open_ = false;
}

}  // namespace advedit
