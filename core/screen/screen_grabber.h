#pragma once
// Copies an area of the screen into a frame buffer: rows bottom-up, packed,
// at the display's depth.  One grabber for the capture area, one for the
// drawing-mode square.
#include <cstddef>
#include <cstdint>

#include "core/screen/frame_diff.h"
#include "plat/screen/screen_source.h"

namespace screen {

// A part of the capture area left where the source captured it (no copy).
struct CapturedPart {
  BlockRect rect;                   // area pixels, rows bottom-up as in the buffers
  const uint8_t* lowest = nullptr;  // pixel (rect.left, rect.top)
  ptrdiff_t stride = 0;             // from one buffer row to the next higher one
};

// Largest capture area in pixels.
inline constexpr int64_t kMaxAreaPixels = 2304000;

class ScreenGrabber {
 public:
  explicit ScreenGrabber(plat::screen::ScreenSource& source) : source_(source) {}

  // The capture rectangle in screen pixels (right and bottom inclusive); all
  // zero means the whole monitor.  expectW/H: the monitor size seen at the
  // start (0 takes the current one).  False when the monitor changed or the
  // area is empty or larger than kMaxAreaPixels.
  bool Setup(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t expectW,
             int32_t expectH);

  // Whether the monitor that holds the area still has its start size.
  bool MonitorUnchanged();

  // Copies w x h pixels from screen (x, y) into dst (bottom-up rows of w
  // pixels), in slices of h / 8 rows with slicePauseMs between them.  False
  // when the monitor changed or the copy failed.
  bool Grab(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* dst, uint32_t slicePauseMs);
  // The whole capture area.
  bool GrabArea(uint8_t* dst, uint32_t slicePauseMs) {
    return Grab(left_, top_, width_, height_, dst, slicePauseMs);
  }

  // Where the area may have changed since the last call (rows bottom-up);
  // false when nothing did.
  bool TakeChangedPart(BlockRect& out);
  // Until something may have been drawn, at most timeoutMs.
  bool WaitForChange(uint32_t timeoutMs) { return source_.WaitForChange(timeoutMs); }
  // Captures that part of the area and points into the source's picture.
  // False when the monitor changed or the capture failed.
  bool CapturePart(const BlockRect& part, CapturedPart& out);
  BlockRect wholeArea() const { return {0, 0, width_ - 1, height_ - 1}; }

  int bitsPerPixel() const { return bpp_; }
  int pixelBytes() const { return bpp_ / 8; }
  int32_t left() const { return left_; }
  int32_t top() const { return top_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t monitorWidth() const { return monW_; }
  int32_t monitorHeight() const { return monH_; }
  size_t rawSize() const { return static_cast<size_t>(width_) * height_ * pixelBytes(); }
  plat::screen::ScreenSource& source() { return source_; }

 private:
  plat::screen::ScreenSource& source_;
  int bpp_ = 0;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int32_t monW_ = 0, monH_ = 0;
};

}  // namespace screen
