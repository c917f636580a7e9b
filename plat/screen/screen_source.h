#pragma once
// The screen as the recorder sees it: pictures of an area, monitor geometry,
// the cursor position and the title of the active window.  One interface with
// two devices: the X11 display and a synthetic screen for tests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::screen {

struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The cursor as it is drawn now: its picture as premultiplied ARGB words
// (rows top-down), its hotspot and a serial that names the shape (the same
// shape keeps its serial).
struct CursorImage {
  int32_t x = 0;            // position in screen pixels
  int32_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t hotspotX = 0;
  uint16_t hotspotY = 0;
  uint64_t serial = 0;
  std::vector<uint32_t> argb;  // width * height words
};

// A rectangle in screen pixels (right and bottom exclusive).
struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Not thread-safe: one thread uses a source at a time.
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;

  // Bits per pixel of captured rows: 16 (RGB565 in a u16), 24 (B, G, R) or
  // 32 (B, G, R and an ignored byte).
  virtual int BitsPerPixel() const = 0;
  // Size of the whole screen (all monitors).
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Monitors in screen coordinates; at least one.
  virtual std::vector<Monitor> Monitors() = 0;

  // Copies the area into the source's picture.  False when the area is not
  // inside the screen or the copy fails.  The cursor is never drawn in.
  virtual bool Capture(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Row y (0 = top) of the last capture: width pixels, packed.
  virtual const uint8_t* Row(int32_t y) const = 0;
  // The part of the screen whose pixels may have changed since the last call,
  // as one bounding rectangle; false when none did.  A source that cannot
  // tell reports the whole screen every time.
  virtual bool TakeChangedArea(ScreenRect& out) {
    out = {0, 0, Width(), Height()};
    return true;
  }

  // Waits until TakeChangedArea may report something, or timeoutMs passes;
  // false when nothing was drawn meanwhile.  A source that cannot tell
  // returns true at once.
  virtual bool WaitForChange(uint32_t /*timeoutMs*/) { return true; }

  virtual bool CursorPosition(int32_t& x, int32_t& y) = 0;
  // Position, shape serial and picture of the cursor; false when the source
  // cannot tell.  After AskCursorShape, the cursor as it was when asked.
  virtual bool CursorShape(CursorImage& out) = 0;
  // Asks for the cursor now and lets the caller take it later with
  // CursorShape, so that a periodic sampler need not wait for the answer.
  virtual void AskCursorShape() {}
  // Title of the active window when it belongs to another process, else "".
  virtual std::u16string ForegroundTitle() = 0;
};

// The monitor that holds most of the rectangle (right and bottom exclusive);
// the first monitor when none does.
Monitor MonitorOfRect(const std::vector<Monitor>& monitors, int32_t left, int32_t top,
                      int32_t right, int32_t bottom);

// Screen devices by name: "x11" (the display in $DISPLAY), "synthetic".
// The synthetic device is listed only when BRIVANTA_TEST_DEVICES=1.
std::vector<std::string> ScreenDeviceNames();
// Null when the device cannot be opened.
std::unique_ptr<ScreenSource> OpenScreen(std::string_view name);

// The X11 display by name (null or "" = $DISPLAY); null when it cannot be
// opened.
std::unique_ptr<ScreenSource> OpenX11Screen(const char* display = nullptr);

}  // namespace plat::screen
