#pragma once
// The cursor track: the recording loop samples the cursor once per pass;
// each change of position or shape becomes a CursorNode in kCursor, and
// each shape seen is captured once into the cursor picture pool.
//
// Threads: everything here runs on the grab thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/writer/cursor_picture_pool.h"
#include "core/writer/stream_items.h"
#include "plat/screen/screen_source.h"

class CStreamBuffer;

namespace cursortrack {

// Largest cursor recorded as itself; larger ones get the default picture.
inline constexpr int64_t kMaxCursorPixels = 65536;
inline constexpr uint16_t kDefaultSize = 32;
inline constexpr uint16_t kDefaultHotspot = 10;
inline constexpr int kZlibLevel = 3;

// 24-bit B, G, R rows, bottom-up, each padded to a multiple of 4 bytes, from
// 32-bit pixels (bottom-up, B, G, R, alpha).  c is the colour picture, m the
// mask (both width * height words).  With alpha in c: alpha >= 128 keeps
// the colour (red 255 becomes 247), anything else is transparent white.
// Without alpha: B = c.B ^ m.B, G = c.G ^ m.G, R = c.R == 255 ? m.R ^ 0xF7 : c.R ^ m.R.
std::vector<uint8_t> ConvertTo24(const uint32_t* c, const uint32_t* m, int width, int height);

// The X11 cursor picture (premultiplied ARGB, rows top-down) as a pool
// entry: converted, zlib-compressed; too large a cursor gives the default
// picture.  Nullopt when compression fails.
std::optional<CursorPicture> PictureOf(const plat::screen::CursorImage& image);

// The default cursor picture: a 32 x 32 arrow, compressed.
const std::vector<uint8_t>& DefaultCursorData();

}  // namespace cursortrack

class CursorTrack {
 public:
  // Capture area in screen pixels, right and bottom inclusive.
  struct Area {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };

  CursorTrack(CStreamBuffer& queue, CursorPicturePool& pool, Area area, void (*setError)(int));

  // One sample at media time t; image null when the cursor could not be read.
  void Sample(int32_t t, const plat::screen::CursorImage* image);

  bool holding() const { return held_.has_value(); }

 private:
  void Queue(const CursorNode& node);
  // Pool index of the picture taken from the image, 0 when that failed.
  uint16_t Capture(const plat::screen::CursorImage& image, uint64_t handle);

  CStreamBuffer& queue_;
  CursorPicturePool& pool_;
  const Area area_;
  void (*setError_)(int);
  int64_t lastHandle_ = -1;  // -1 before the first sample, 0 while hidden
  int16_t lastX_ = -1, lastY_ = -1;
  std::optional<CursorNode> held_;
};
