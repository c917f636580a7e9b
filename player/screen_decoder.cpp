#include "player/screen_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/format/pixel_convert.h"
#include "player/player_trace.h"
#include "player/player_types.h"

namespace zqplayer {

Placement KeepRatio(int32_t w, int32_t h, int32_t W, int32_t H, bool fullScreen) {
  Placement p;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return p;
  int32_t dw = w, dh = h;
  if (w > W || h > H) {
    if (static_cast<double>(h) / H < static_cast<double>(w) / W) {
      dw = W;
      dh = static_cast<int32_t>(static_cast<int64_t>(h) * W / w);
    } else {
      dh = H;
      dw = static_cast<int32_t>(static_cast<int64_t>(w) * H / h);
    }
    if (!fullScreen) {
      if (W - dw <= W / 100 || W - dw <= 10) dw = W;
      if (H - dh <= H / 100 || H - dh <= 10) dh = H;
    }
  }
  p.width = dw & ~3;
  p.height = dh & ~3;
  p.x = (W - p.width) / 2;
  p.y = (H - p.height) / 2;
  PlayerTrace("[CocxPlayer::DecodeToFrame] KeepRatio: m_FrameInfo.width=%d, m_nDcWidth=%d, dst.width=%d, "
              "m_FrameInfo.height=%d, m_nDcHeight=%d, dst.height=%d",
              w, W, p.width, h, H, p.height);
  return p;
}

void ScaleRect(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, dw);
  y1 = std::min(y1, dh);
  if (sw <= 0 || sh <= 0 || x0 >= x1 || y0 >= y1) return;
  const double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
  // The columns' sources and weights are the same on every row.
  struct Column {
    int32_t a, b;
    double w;
  };
  std::vector<Column> cols(static_cast<size_t>(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) {
    const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, static_cast<double>(sw - 1));
    const int32_t xa = static_cast<int32_t>(sx);
    cols[static_cast<size_t>(x - x0)] = {xa * 3, std::min(xa + 1, sw - 1) * 3, sx - xa};
  }
  for (int32_t y = y0; y < y1; ++y) {
    const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, static_cast<double>(sh - 1));
    const int32_t ya = static_cast<int32_t>(sy);
    const int32_t yb = std::min(ya + 1, sh - 1);
    const double wy = sy - ya;
    uint8_t* out = dst + (static_cast<size_t>(y) * dw + x0) * 3;
    const uint8_t* ra = src + static_cast<size_t>(ya) * sw * 3;
    const uint8_t* rb = src + static_cast<size_t>(yb) * sw * 3;
    for (const Column& c : cols) {
      for (int k = 0; k < 3; ++k) {
        const double top = ra[c.a + k] * (1 - c.w) + ra[c.b + k] * c.w;
        const double bot = rb[c.a + k] * (1 - c.w) + rb[c.b + k] * c.w;
        // Never negative: adding a half and cutting rounds to nearest.
        *out++ = static_cast<uint8_t>(top * (1 - wy) + bot * wy + 0.5);
      }
    }
  }
}

ScreenDecoder::ScreenDecoder() {
  // Raw blocks are not drawn: their rectangle stays as it was.
  decoders_.SetKinds(zq::kEveryKind & ~zq::KindBit(ZQ_COMPRESS_RAW));
}

ScreenDecoder::~ScreenDecoder() = default;

void ScreenDecoder::SetJpeg(zqcore::JpegComponent* jpeg) { decoders_.SetJpeg(jpeg); }

bool ScreenDecoder::SetPictureSize(int32_t w, int32_t h) {
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  w_ = w;
  h_ = h;
  image_.assign(static_cast<size_t>(w) * h * 3, 0);
  return true;
}

void ScreenDecoder::SetPlacement(const Placement& p) {
  place_ = p;
  // Scaled when next asked for: a seek changes the whole image first.
  if (p.width != w_ || p.height != h_) {
    scaled_.assign(static_cast<size_t>(std::max(p.width, 0)) * std::max(p.height, 0) * 3, 0);
    scaledStale_ = true;
  } else {
    scaled_.clear();
  }
}

void ScreenDecoder::Clear() {
  std::fill(image_.begin(), image_.end(), 0);
  std::fill(scaled_.begin(), scaled_.end(), 0);
  scaledStale_ = false;
}

PartWorkers& ScreenDecoder::workers() {
  if (!workers_) workers_ = std::make_unique<PartWorkers>(PartWorkers::DefaultHelpers());
  return *workers_;
}

void ScreenDecoder::RescaleWhole() {
  const int32_t pw = place_.width, ph = place_.height;
  if (w_ > 0 && pw > 0 && ph > 0 && !scaled_.empty()) {
    // Bands of rows on the helpers: each row's pixels depend on the source
    // only, so the bands give the same picture as one pass.
    constexpr int32_t kBandRows = 32;
    const size_t bands = static_cast<size_t>((ph + kBandRows - 1) / kBandRows);
    workers().Run(bands, [&](size_t i, int) {
      const int32_t y0 = static_cast<int32_t>(i) * kBandRows;
      ScaleRect(image_.data(), w_, h_, scaled_.data(), pw, ph, 0, y0, pw, std::min(y0 + kBandRows, ph));
    });
  }
  scaledStale_ = false;
}

bool ScreenDecoder::PasteDecoded(const ScreenBlock& b, const uint8_t* pixels) {
  if (!zq::PasteBlock24(b, pixels, image_.data(), w_, h_)) return false;
  scaledStale_ = !scaled_.empty();
  return true;
}

bool ScreenDecoder::SwapImage(std::vector<uint8_t>& picture) {
  if (picture.size() != image_.size() || image_.empty()) return false;
  image_.swap(picture);
  scaledStale_ = true;
  return true;
}

bool ScreenDecoder::Decode(const ScreenBlock& b, const uint8_t* data, size_t size, int32_t bw, int32_t bh) {
  // Room for the block at its own depth, or for an Xvid picture coded a
  // little wider and higher than its block.
  const size_t room = std::max(zq::BlockPixelBytes(b.bitsPerPixel, bw, bh), static_cast<size_t>(bw + 16) * (bh + 16) * 3);
  if (raw_.size() < room) raw_.resize(room);
  const zq::CombineBase base{image_.data(), w_, h_, 24, nullptr, 0};
  return zq::DecodeBlockTo24(decoders_, b, data, size, raw_.data(), room, base, pix24_);
}

bool ScreenDecoder::Paste(const ScreenBlock& b, const uint8_t* data, size_t size) {
  const int32_t bw = zq::BlockWidth(b), bh = zq::BlockHeight(b);
  if (bw <= 0 || bh <= 0 || b.right >= w_ || b.bottom >= h_) return false;
  if (!Decode(b, data, size, bw, bh)) return false;
  return zq::PasteBlock24(b, raw_.data(), image_.data(), w_, h_);
}

bool ScreenDecoder::Compose(const ScreenBlock& b, const uint8_t* data, size_t size) {
  if (!Paste(b, data, size)) return false;
  scaledStale_ = !scaled_.empty();
  return true;
}

bool ScreenDecoder::ComposeAndCut(const ScreenBlock& b, const uint8_t* data, size_t size, Patch& out) {
  if (!Paste(b, data, size)) return false;
  // Widen to a multiple of 4 pixels: right when there is room, else left.
  int32_t left = b.left, width = zq::BlockWidth(b);
  const int32_t wide = (width + 3) & ~3;
  if (left + wide <= w_) {
    width = wide;
  } else if (left + width - wide >= 0) {
    left = left + width - wide;
    width = wide;
  } else {
    left = 0;
    width = w_;
  }
  const int32_t top = b.top, height = zq::BlockHeight(b);
  if (place_.width == w_ && place_.height == h_) {
    out.x = place_.x + left;
    out.y = place_.y + top;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int32_t r = 0; r < height; ++r)
      std::memcpy(out.pixels.data() + static_cast<size_t>(r) * width * 3,
                  image_.data() + (static_cast<size_t>(top + r) * w_ + left) * 3, static_cast<size_t>(width) * 3);
    return true;
  }
  const int32_t pw = place_.width, ph = place_.height;
  if (pw <= 0 || ph <= 0) return false;
  int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(left) * pw / w_) - 1;
  int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(top) * ph / h_) - 1;
  int32_t x1 = static_cast<int32_t>(static_cast<int64_t>(left + width) * pw / w_) + 2;
  int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(top + height) * ph / h_) + 2;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, pw);
  y1 = std::min(y1, ph);
  if (scaledStale_)
    RescaleWhole();
  else
    ScaleRect(image_.data(), w_, h_, scaled_.data(), pw, ph, x0, y0, x1, y1);
  out.x = place_.x + x0;
  out.y = place_.y + y0;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int32_t r = 0; r < out.height; ++r)
    std::memcpy(out.pixels.data() + static_cast<size_t>(r) * out.width * 3,
                scaled_.data() + (static_cast<size_t>(y0 + r) * pw + x0) * 3, static_cast<size_t>(out.width) * 3);
  return true;
}

void ScreenDecoder::WholePicture(Patch& out) {
  out.x = place_.x;
  out.y = place_.y;
  out.width = place_.width;
  out.height = place_.height;
  if (place_.width == w_ && place_.height == h_) {
    out.pixels = image_;
    return;
  }
  RescaleWhole();
  out.pixels = scaled_;
}

}  // namespace zqplayer
