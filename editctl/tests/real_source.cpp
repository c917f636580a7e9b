#include "real_source.h"

#include <zlib.h>

#include <cstring>

#include "core/devices/capture_formats.h"

namespace edtest {
namespace {

template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Zlib(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
  out.resize(n);
  return out;
}

constexpr int kCamW = 160, kCamH = 120;

}  // namespace

RealSource::RealSource(int width, int height, bool camera, bool screenXvid)
    : w_(width), h_(height), b_(width, height) {
  if (screenXvid) {
    screen_ = std::make_unique<CXvidEncoder>(width, height, 10.0, 2000000, 0, csp::kBgr);
    screen_->Initialize();
  }
  if (camera) {
    b_.SetCameraCode(zq::kCamera160);
    camera_ = std::make_unique<CXvidEncoder>(kCamW, kCamH, 10.0, 96000, 7999999, csp::kI420);
    camera_->Initialize();
  }
}

void RealSource::Rec(uint8_t tag, uint32_t t, const std::string& payload) {
  RecordHead h{tag, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()), t};
  const std::string r = Bytes(h) + payload;
  b_.RawBytes(r);
  bytes_ += r.size();
}

void RealSource::AddBlock(Block blk, uint8_t flags) {
  if (screen_) {
    // The whole screen with this block painted, as one Xvid picture.
    const uint32_t t = blk.time;
    blocks_.push_back(std::move(blk));
    Block full{t, 0, 0, w_, h_, PictureAt(t)};
    blocks_.pop_back();
    std::string coded(1 << 20, '\0');
    bool key = false;
    const int n = screen_->Encode(full.pixels.data(), reinterpret_cast<uint8_t*>(coded.data()), static_cast<int32_t>(coded.size()),
                                  flags & zq::kBlockKeyFrame, &key);
    ScreenBlock sb{24, zq::kCombineReplace, key ? ZQ_COMPRESS_XVID : ZQ_COMPRESS_XVID2, flags, 0, 0,
                   static_cast<uint16_t>(w_ - 1), static_cast<uint16_t>(h_ - 1)};
    Rec(FRAME, t, Bytes(sb) + coded.substr(0, n > 0 ? static_cast<size_t>(n) : 0));
    blocks_.push_back(std::move(full));
    return;
  }
  ScreenBlock sb{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, flags, static_cast<uint16_t>(blk.left),
                 static_cast<uint16_t>(blk.top), static_cast<uint16_t>(blk.left + blk.w - 1),
                 static_cast<uint16_t>(blk.top + blk.h - 1)};
  Rec(FRAME, blk.time, Bytes(sb) + Zlib(blk.pixels));
  blocks_.push_back(std::move(blk));
}

void RealSource::Segment(uint32_t t0, uint32_t ms) {
  zqIndex e{};
  e.timeMs = t0;
  e.offset = static_cast<uint32_t>(zq::kHeaderSize + bytes_);
  e.cameraFlags = camera_ ? zq::kCamera160 : 0;
  e.bitsPerPixel = 24;
  e.width = static_cast<uint16_t>(w_);
  e.height = static_cast<uint16_t>(h_);
  b_.index().push_back(e);
  Block key{t0, 0, 0, w_, h_, std::vector<uint8_t>(static_cast<size_t>(w_) * h_ * 3)};
  // A smooth picture, which the low bit rates of the camera and screen
  // coders keep well.
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      for (int c = 0; c < 3; ++c)
        key.pixels[(static_cast<size_t>(y) * w_ + x) * 3 + c] = static_cast<uint8_t>(x * 3 + y * 2 + c * 40 + t0 / 16);
  AddBlock(std::move(key), zq::kBlockKeyFrame);
  CursorPicInfo c{3, 4, static_cast<uint16_t>((t0 / 64) % 3), 16, 16, 1, 1};
  Rec(CURSOR_PIC, t0, Bytes(c) + std::string(40, static_cast<char>(t0 / 64)));
  for (uint32_t t = t0; t < t0 + ms; t += 64) {
    const uint32_t n = t / 64;
    if (t != t0) {
      Block d{t, static_cast<int>((n * 5) % static_cast<uint32_t>(w_ - 8)),
              static_cast<int>((n * 3) % static_cast<uint32_t>(h_ - 4)), 6, 3, std::vector<uint8_t>(6 * 3 * 3)};
      for (size_t i = 0; i < d.pixels.size(); ++i) d.pixels[i] = static_cast<uint8_t>(n * 13 + i);
      AddBlock(std::move(d), 0);
      const uint16_t slot = static_cast<uint16_t>(n % 3);
      CursorPicInfo ref{5, 6, slot, 0, 0, 0, 0};
      Rec(CURSOR_PIC, t, Bytes(ref).substr(0, 6));
    }
    CursorPos p{static_cast<int16_t>(n % 50), 7};
    Rec(CURSOR, t, Bytes(p));
    if (camera_) {
      std::vector<uint8_t> pic(kCamW * kCamH * 3 / 2, 128);
      for (int i = 0; i < kCamW * kCamH; ++i) pic[i] = static_cast<uint8_t>(i % kCamW + n * 4);
      std::string coded(1 << 16, '\0');
      bool isKey = false;
      const int len = camera_->Encode(pic.data(), reinterpret_cast<uint8_t*>(coded.data()),
                                      static_cast<int32_t>(coded.size()), t == t0,
                                      &isKey);
      if (len > 0) Rec(isKey ? VIDEO : VIDEX, t, coded.substr(0, static_cast<size_t>(len)));
    }
    Rec(AUDIO, t, std::string(30, static_cast<char>(n)));
  }
  b_.header().durationMs = t0 + ms;
}

std::string RealSource::Build() { return b_.Build(); }

std::vector<uint8_t> RealSource::PictureAt(uint32_t t) const {
  std::vector<uint8_t> pic(static_cast<size_t>(w_) * h_ * 3, 0);
  for (const Block& b : blocks_) {
    if (b.time > t) break;
    for (int r = 0; r < b.h; ++r)
      std::memcpy(pic.data() + (static_cast<size_t>(b.top + r) * w_ + b.left) * 3,
                  b.pixels.data() + static_cast<size_t>(r) * b.w * 3, static_cast<size_t>(b.w) * 3);
  }
  return pic;
}

}  // namespace edtest
