#include "plat/screen/synthetic_screen.h"

#include <cstring>

namespace plat::screen {

SyntheticScreen::SyntheticScreen(int32_t width, int32_t height, int bitsPerPixel)
    : width_(width),
      height_(height),
      bpp_(bitsPerPixel),
      bytesPerPixel_(bitsPerPixel / 8),
      screen_(static_cast<size_t>(width) * height * (bitsPerPixel / 8)),
      monitors_{{0, 0, width, height}} {}

std::vector<Monitor> SyntheticScreen::Monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

bool SyntheticScreen::Capture(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width_ || y + h > height_) return false;
  std::lock_guard lock(mutex_);
  const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel_;
  picture_.resize(rowBytes * h);
  pictureWidth_ = w;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* src = screen_.data() + (static_cast<size_t>(y + r) * width_ + x) * bytesPerPixel_;
    std::memcpy(picture_.data() + rowBytes * r, src, rowBytes);
  }
  ++captures_;
  return true;
}

const uint8_t* SyntheticScreen::Row(int32_t y) const {
  return picture_.data() + static_cast<size_t>(y) * pictureWidth_ * bytesPerPixel_;
}

bool SyntheticScreen::CursorPosition(int32_t& x, int32_t& y) {
  std::lock_guard lock(mutex_);
  x = cursorX_;
  y = cursorY_;
  return true;
}

std::u16string SyntheticScreen::ForegroundTitle() {
  std::lock_guard lock(mutex_);
  return title_;
}

void SyntheticScreen::SetPixel(int32_t x, int32_t y, uint32_t value) { FillRect(x, y, 1, 1, value); }

void SyntheticScreen::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
  std::lock_guard lock(mutex_);
  for (int32_t r = y; r < y + h; ++r) {
    if (r < 0 || r >= height_) continue;
    for (int32_t c = x; c < x + w; ++c) {
      if (c < 0 || c >= width_) continue;
      uint8_t* p = screen_.data() + (static_cast<size_t>(r) * width_ + c) * bytesPerPixel_;
      for (int b = 0; b < bytesPerPixel_; ++b) p[b] = static_cast<uint8_t>(value >> (8 * b));
    }
  }
}

uint32_t SyntheticScreen::Pixel(int32_t x, int32_t y) const {
  std::lock_guard lock(mutex_);
  const uint8_t* p = screen_.data() + (static_cast<size_t>(y) * width_ + x) * bytesPerPixel_;
  uint32_t v = 0;
  for (int b = 0; b < bytesPerPixel_; ++b) v |= uint32_t{p[b]} << (8 * b);
  return v;
}

void SyntheticScreen::SetMonitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void SyntheticScreen::SetCursor(int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  cursorX_ = x;
  cursorY_ = y;
}

void SyntheticScreen::SetCursorShape(CursorImage shape) {
  std::lock_guard lock(mutex_);
  cursorShape_ = std::move(shape);
}

bool SyntheticScreen::CursorShape(CursorImage& out) {
  std::lock_guard lock(mutex_);
  if (askedCursor_) {
    out = std::move(*askedCursor_);
    askedCursor_.reset();
    return true;
  }
  out = cursorShape_;
  out.x = cursorX_;
  out.y = cursorY_;
  return true;
}

void SyntheticScreen::AskCursorShape() {
  std::lock_guard lock(mutex_);
  askedCursor_ = cursorShape_;
  askedCursor_->x = cursorX_;
  askedCursor_->y = cursorY_;
}

void SyntheticScreen::SetTitle(std::u16string title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}

int SyntheticScreen::captures() const {
  std::lock_guard lock(mutex_);
  return captures_;
}

}  // namespace plat::screen
