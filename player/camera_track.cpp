#include "player/camera_track.h"

#include <algorithm>
#include <cstring>

#include "core/devices/xvid_decoder.h"
#include "player/player_types.h"

namespace zqplayer {

namespace {

// Room for the largest camera picture decoded (as the decode thread's
// camera buffers).
constexpr size_t kDecodeBytes = 9216256;
constexpr int32_t kMaxCameraSide = 1920;

// Nearest sampling of src (sw x sh) to cover w x h, the excess cropped
// equally on both sides.  Rows keep their order.
void Cover(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t w, int32_t h) {
  const double s = std::max(static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  const double ox = (sw * s - w) / 2, oy = (sh * s - h) / 2;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = std::clamp(static_cast<int32_t>((y + oy) / s), 0, sh - 1);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = std::clamp(static_cast<int32_t>((x + ox) / s), 0, sw - 1);
      std::memcpy(dst + (static_cast<size_t>(y) * w + x) * 3, src + (static_cast<size_t>(sy) * sw + sx) * 3, 3);
    }
  }
}

}  // namespace

CameraTrack::CameraTrack() {
  auto d = std::make_unique<CXvidDecoder>();
  if (d->Initialize() == 1) decoder_ = std::move(d);
}

CameraTrack::~CameraTrack() = default;

bool CameraTrack::Begin(int32_t w, int32_t h) {
  if (w < 1 || h < 1 || w > kMaxCameraSide || h > kMaxCameraSide) return false;
  w_ = w;
  h_ = h;
  needKey_ = true;
  raw_.resize(kDecodeBytes);
  tmp_.resize(kDecodeBytes);
  scaled_.assign(static_cast<size_t>(w) * h * 3, 0);
  slots_.assign(kCameraSlots, Slot{});
  for (Slot& s : slots_) s.pixels.resize(scaled_.size());
  read_ = 0;
  write_ = 0;
  return true;
}

bool CameraTrack::Decode(bool isVideo, const uint8_t* data, size_t n) {
  if (!decoder_ || w_ == 0) return false;
  if (!isVideo && needKey_) return false;
  needKey_ = false;
  if (n < 2) return false;
  const int got = decoder_->DecodeBgr(data, static_cast<int>(std::min<size_t>(n, 1u << 30)), raw_.data(), raw_.size(),
                                      tmp_.data());
  const int32_t dw = decoder_->width(), dh = decoder_->height();
  if (got <= 0 || dw < 1 || dh < 1 || static_cast<size_t>(got) != static_cast<size_t>(dw) * dh * 3) return false;
  // Bottom row first, as the decoder wrote it through tmp.
  if (dw == w_ && dh == h_)
    std::memcpy(scaled_.data(), raw_.data(), scaled_.size());
  else
    Cover(raw_.data(), dw, dh, scaled_.data(), w_, h_);
  return true;
}

bool CameraTrack::Push(int32_t t) {
  if (slots_.empty() || QueueFull()) return false;
  const int32_t w = write_.load();
  Slot& s = slots_[static_cast<size_t>(w)];
  s.time = t;
  std::memcpy(s.pixels.data(), scaled_.data(), scaled_.size());
  write_.store((w + 1) % kCameraSlots);
  return true;
}

void CameraTrack::ShowNow(int32_t) {
  std::lock_guard<std::mutex> l(pictureLock_);
  picture_ = scaled_;
  picW_ = w_;
  picH_ = h_;
  hasPicture_ = true;
}

int32_t CameraTrack::Step(int32_t now, bool& moved) {
  moved = false;
  while (!slots_.empty()) {
    const int32_t r = read_.load();
    if (r == write_.load()) return kEndOfTime;
    Slot& s = slots_[static_cast<size_t>(r)];
    if (s.time > now) return s.time;
    {
      std::lock_guard<std::mutex> l(pictureLock_);
      picture_.assign(s.pixels.begin(), s.pixels.end());
      picW_ = w_;
      picH_ = h_;
      hasPicture_ = true;
    }
    moved = true;
    read_.store((r + 1) % kCameraSlots);
  }
  return kEndOfTime;
}

void CameraTrack::Clear() {
  read_ = 0;
  write_ = 0;
}

bool CameraTrack::CopyPicture(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const {
  std::lock_guard<std::mutex> l(pictureLock_);
  if (!hasPicture_) return false;
  out = picture_;
  w = picW_;
  h = picH_;
  return true;
}

bool CameraTrack::HasPicture() const {
  std::lock_guard<std::mutex> l(pictureLock_);
  return hasPicture_;
}

}  // namespace zqplayer
