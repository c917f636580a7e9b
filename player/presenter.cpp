#include "player/presenter.h"

#include <algorithm>
#include <cstring>

#include "core/format/media_format.h"
#include "plat/base/ticks.h"

namespace zqplayer {

Presenter::Presenter(const std::atomic<bool>& showCursor, const std::atomic<bool>& realCursor, Invalidate invalidate)
    : showCursor_(showCursor), realCursor_(realCursor), invalidate_(std::move(invalidate)) {
  queue_.resize(kPresentSlots);
  cache_.resize(zq::kCursorSlots);
  surface_.assign(static_cast<size_t>(w_) * h_ * 3, 0xFF);
}

void Presenter::Queue(PresentEntry&& e, const std::atomic<bool>& running) {
  while (QueueFull()) {
    if (!running) return;
    plat::Sleep(20);
  }
  const int32_t w = write_.load();
  queue_[static_cast<size_t>(w)] = std::move(e);
  write_.store((w + 1) % kPresentSlots);
}

void Presenter::ClearQueue() {
  for (auto& e : queue_) e = PresentEntry{};
  read_ = 0;
  write_ = 0;
}

void Presenter::ResizeLocked(int32_t w, int32_t h) {
  w_ = w;
  h_ = h;
  surface_.assign(static_cast<size_t>(w) * h * 3, 0);
}

void Presenter::Copy(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const {
  plat::CsLock l(lock_);
  out = surface_;
  w = w_;
  h = h_;
}

void Presenter::ForgetCursorsLocked() {
  for (auto& c : cache_) c = CursorPicture{};
  shown_ = -1;
  backSaved_ = false;
}

void Presenter::ShowWholeLocked(const Patch& whole, int32_t slot, int32_t x, int32_t y) {
  ClearLocked();
  BlitPatch(whole);
  backSaved_ = false;
  if (showCursor_ && slot >= 0 && x != 0xFF00) {
    shown_ = slot;
    DrawCursor(x, y);
  }
}

void Presenter::BlitPatch(const Patch& p) {
  const int32_t dw = w_, dh = h_;
  const int32_t x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
  const int32_t x1 = std::min(p.x + p.width, dw), y1 = std::min(p.y + p.height, dh);
  if (x0 >= x1 || y0 >= y1 || p.pixels.size() < static_cast<size_t>(p.width) * p.height * 3) return;
  for (int32_t y = y0; y < y1; ++y)
    std::memcpy(surface_.data() + (static_cast<size_t>(y) * dw + x0) * 3,
                p.pixels.data() + (static_cast<size_t>(y - p.y) * p.width + (x0 - p.x)) * 3,
                static_cast<size_t>(x1 - x0) * 3);
}

// Cursor points are top-down like the screen; the surface's rows are
// bottom-up, so row r of the cursor lands on surface row h - 1 - (y + r).
void Presenter::RestoreCursorBackground() {
  if (!backSaved_) return;
  const int32_t dw = w_, dh = h_;
  for (int32_t r = 0; r < backH_; ++r) {
    const int32_t sy = dh - 1 - (backY_ + r);
    std::memcpy(surface_.data() + (static_cast<size_t>(sy) * dw + backX_) * 3,
                back_.data() + static_cast<size_t>(r) * backW_ * 3, static_cast<size_t>(backW_) * 3);
  }
  backSaved_ = false;
}

void Presenter::DrawCursor(int32_t x, int32_t y) {
  curX_ = x;
  curY_ = y;
  if (shown_ < 0) return;
  const CursorPicture& pic =
      !realCursor_ && !substitute_.pixels.empty() ? substitute_ : cache_[static_cast<size_t>(shown_)];
  if (pic.width <= 0 || pic.pixels.empty()) return;
  const int32_t dw = w_, dh = h_;
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + pic.width, dw), y1 = std::min(y + pic.height, dh);
  if (x0 >= x1 || y0 >= y1) return;
  backX_ = x0;
  backY_ = y0;
  backW_ = x1 - x0;
  backH_ = y1 - y0;
  back_.resize(static_cast<size_t>(backW_) * backH_ * 3);
  for (int32_t r = 0; r < backH_; ++r) {
    const int32_t sy = dh - 1 - (y0 + r);
    uint8_t* row = surface_.data() + (static_cast<size_t>(sy) * dw + x0) * 3;
    std::memcpy(back_.data() + static_cast<size_t>(r) * backW_ * 3, row, static_cast<size_t>(backW_) * 3);
    const uint8_t* src = pic.pixels.data() + (static_cast<size_t>(y0 - y + r) * pic.width + (x0 - x)) * 4;
    for (int32_t c = 0; c < backW_; ++c, src += 4) {
      // White is the transparent colour of cursor pictures.
      if (src[0] == 0xFF && src[1] == 0xFF && src[2] == 0xFF) continue;
      row[c * 3] = src[0];
      row[c * 3 + 1] = src[1];
      row[c * 3 + 2] = src[2];
    }
  }
  backSaved_ = true;
}

void Presenter::SetSubstitute(int32_t width, int32_t height, const uint8_t* bgra, size_t bytes) {
  if (width < 1 || height < 1 || width > 256 || height > 256 || !bgra ||
      bytes < static_cast<size_t>(width) * height * 4)
    return;
  CursorPicture pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.assign(bgra, bgra + static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pic.pixels.size(); i += 4)
    if (pic.pixels[i + 3] < 128) pic.pixels[i] = pic.pixels[i + 1] = pic.pixels[i + 2] = 0xFF;
  plat::CsLock l(lock_);
  substitute_ = std::move(pic);
}

int32_t Presenter::DrawDue(int32_t now, const std::atomic<bool>& running, std::atomic<int32_t>& shownTime) {
  while (running) {
    const int32_t r = read_.load();
    if (r == write_.load()) return kEndOfTime;
    PresentEntry& e = queue_[static_cast<size_t>(r)];
    if (e.time > now) return e.time;
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    bool changed = false;
    {
      plat::CsLock l(lock_);
      if (!e.cursorOnly) {
        RestoreCursorBackground();
        if (e.full) ClearLocked();
        BlitPatch(e.patch);
        if (showCursor_ && shown_ >= 0 && curX_ != 0xFF00) DrawCursor(curX_, curY_);
        ix = e.patch.x;
        iy = h_ - e.patch.y - e.patch.height;
        iw = e.patch.width;
        ih = e.patch.height;
        changed = true;
        shownTime = e.time;
      } else if (showCursor_) {
        const int32_t ox = backX_, oy = backY_, ow = backSaved_ ? backW_ : 0, oh = backSaved_ ? backH_ : 0;
        if (e.cursorPic >= 0) shown_ = e.cursorPic;
        const int32_t x = realCursor_ || e.cx2 < 0 ? e.cx : e.cx2;
        const int32_t y = realCursor_ || e.cy2 < 0 ? e.cy : e.cy2;
        RestoreCursorBackground();
        DrawCursor(x, y);
        // The union of the old and the new cursor rectangles (top-down).
        const int32_t nx = backSaved_ ? backX_ : ox, ny = backSaved_ ? backY_ : oy;
        const int32_t nw = backSaved_ ? backW_ : 0, nh = backSaved_ ? backH_ : 0;
        if (ow + nw > 0) {
          const int32_t ax = ow ? std::min(ox, nx) : nx, ay = oh ? std::min(oy, ny) : ny;
          const int32_t bx = std::max(ox + ow, nx + nw), by = std::max(oy + oh, ny + nh);
          ix = ax;
          iy = ay;
          iw = bx - ax;
          ih = by - ay;
          changed = true;
        }
      }
    }
    e.patch.pixels = std::vector<uint8_t>();
    read_.store((r + 1) % kPresentSlots);
    if (changed && invalidate_) invalidate_(ix, iy, iw, ih);
  }
  return kEndOfTime;
}

}  // namespace zqplayer
