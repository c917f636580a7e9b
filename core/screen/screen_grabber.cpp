#include "core/screen/screen_grabber.h"

#include <algorithm>
#include <cstring>

#include "core/core_trace.h"
#include "plat/base/ticks.h"

namespace screen {

bool ScreenGrabber::Setup(int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t expectW, int32_t expectH) {
  bpp_ = source_.BitsPerPixel();
  const auto monitors = source_.Monitors();
  plat::screen::Monitor mon;
  if (left == 0 && top == 0 && right == 0 && bottom == 0) {
    // The monitor at the screen's origin.
    mon = monitors.empty() ? plat::screen::Monitor{0, 0, source_.Width(), source_.Height()}
                           : plat::screen::MonitorOfRect(monitors, 0, 0, 1, 1);
    left_ = mon.x;
    top_ = mon.y;
    width_ = mon.width;
    height_ = mon.height;
  } else {
    left_ = left;
    top_ = top;
    width_ = right - left + 1;
    height_ = bottom - top + 1;
    mon = plat::screen::MonitorOfRect(monitors, left, top, right + 1, bottom + 1);
  }
  monW_ = expectW > 0 ? expectW : mon.width;
  monH_ = expectH > 0 ? expectH : mon.height;
  if (mon.width != monW_ || mon.height != monH_) {
    TraceMessage("Screen width or height changed !");
    return false;
  }
  if (width_ <= 0 || height_ <= 0 || int64_t{width_} * height_ > kMaxAreaPixels) return false;
  if (left_ < 0 || top_ < 0 || left_ + width_ > source_.Width() ||
      top_ + height_ > source_.Height()) {
    return false;
  }
  return true;
}

bool ScreenGrabber::MonitorUnchanged() {
  const auto mon = plat::screen::MonitorOfRect(source_.Monitors(), left_, top_, left_ + width_,
                                               top_ + height_);
  return mon.width == monW_ && mon.height == monH_;
}

bool ScreenGrabber::Grab(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* dst,
                         uint32_t slicePauseMs) {
  if (!MonitorUnchanged()) return false;
  if (!source_.Capture(x, y, w, h)) return false;
  const size_t rowBytes = static_cast<size_t>(w) * pixelBytes();
  const int32_t slice = h / 8 > 0 ? h / 8 : h;
  for (int32_t done = 0; done < h;) {
    const int32_t n = done + slice <= h ? slice : h - done;
    for (int32_t r = done; r < done + n; ++r) {
      // Screen rows run top-down, buffer rows bottom-up.
      std::memcpy(dst + rowBytes * (h - 1 - r), source_.Row(r), rowBytes);
    }
    done += n;
    if (done < h && slicePauseMs) plat::Sleep(slicePauseMs);
  }
  return true;
}

bool ScreenGrabber::TakeChangedPart(BlockRect& out) {
  plat::screen::ScreenRect r;
  if (!source_.TakeChangedArea(r)) return false;
  const int32_t x0 = std::max(r.x - left_, 0), x1 = std::min(r.x + r.width - left_, width_);
  const int32_t y0 = std::max(r.y - top_, 0), y1 = std::min(r.y + r.height - top_, height_);
  if (x0 >= x1 || y0 >= y1) return false;
  // Screen rows run top-down, buffer rows bottom-up.
  out = {x0, height_ - y1, x1 - 1, height_ - 1 - y0};
  return true;
}

bool ScreenGrabber::CapturePart(const BlockRect& part, CapturedPart& out) {
  if (!MonitorUnchanged()) return false;
  const int32_t h = part.height();
  if (!source_.Capture(left_ + part.left, top_ + height_ - 1 - part.bottom, part.width(), h))
    return false;
  out.rect = part;
  out.lowest = source_.Row(h - 1);
  out.stride = h > 1 ? source_.Row(h - 2) - source_.Row(h - 1) : 0;
  return true;
}

}  // namespace screen
