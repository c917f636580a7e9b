#pragma once
// Test helpers for screen tests: an Xvfb server of the test's own (for
// depths the shared display does not have) and a client that puts exact
// pixels on the screen.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace screentest {

// Starts "Xvfb :N -screen 0 WxHxD" on a free display number; stops it on
// destruction.  ok() is false when the server did not come up.
class XvfbServer {
 public:
  XvfbServer(int width, int height, int depth);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  bool ok() const { return pid_ > 0; }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A borderless window that shows a picture given pixel by pixel.
class XPainter {
 public:
  explicit XPainter(const char* display = nullptr);  // null: $DISPLAY
  ~XPainter();
  XPainter(const XPainter&) = delete;
  XPainter& operator=(const XPainter&) = delete;
  bool ok() const { return conn_ != nullptr; }
  int depth() const;
  int bitsPerPixel() const { return bpp_; }

  // Shows a window at (x, y) of w x h whose pixels are `pixels` (top-down
  // rows, packed, in the server's pixel format), and waits until it shows.
  bool Show(int x, int y, int w, int h, const std::vector<uint8_t>& pixels);
  // Replaces the pixels of a part of the shown window.
  bool Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels);
  // Moves the shown window.
  void Move(int x, int y);
  // Sets the window's _NET_WM_NAME and _NET_WM_PID and makes it the root's
  // _NET_ACTIVE_WINDOW.
  void MakeActive(const std::string& utf8Title, uint32_t pid);
  // Sets the window's _NET_WM_NAME only.
  void SetTitle(const std::string& utf8Title);
  // Moves the pointer to (x, y) of the screen: a warp, as a program moves it.
  void WarpPointer(int x, int y);
  // The same as a mouse moves it (XTest motion, which input listeners see).
  void MovePointer(int x, int y);
  // Gives the shown window the cursor font's glyph (an even number).
  void SetCursorGlyph(int glyph);
  // Round trip to the server, so that what was sent has been done.
  void Sync();

 private:
  void* conn_ = nullptr;  // xcb_connection_t
  uint32_t root_ = 0, window_ = 0, gc_ = 0;
  int depth_ = 0, bpp_ = 0;
};

}  // namespace screentest
