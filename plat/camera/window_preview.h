#pragma once
// Camera pictures drawn into a window that someone else owns: a dialog's
// picture box (a Qt widget's X window id), the recording's own preview
// window.  A child window of ours covers the owner's window and follows its
// size; each picture is scaled to fill it.  Drawing runs on a thread and an
// X connection of its own, so neither the camera's thread nor the owner's
// waits for the X server; the newest picture is drawn, older ones waiting
// are dropped.  When the owner's window goes away the drawing stops.
#include <cstdint>
#include <memory>

namespace plat::camera {

class WindowPreview {
 public:
  // Null when there is no display, no such window, or the window's pixels
  // are not 32-bit true colour.  display null: $DISPLAY.
  static std::unique_ptr<WindowPreview> Attach(uint32_t window, const char* display = nullptr);
  // The child window is gone and the thread has ended when this returns.
  ~WindowPreview();
  WindowPreview(const WindowPreview&) = delete;
  WindowPreview& operator=(const WindowPreview&) = delete;

  // One picture in the camera's layout (camera.h); copied, so the caller's
  // buffer is free again at once.  Any thread.
  void Offer(uint32_t fourcc, int32_t width, int32_t height, const uint8_t* data, uint32_t bytes);

  uint32_t childWindow() const;
  // Pictures put on the screen so far, and whether the owner's window is
  // gone (nothing more is drawn).
  uint64_t drawn() const;
  bool ownerGone() const;

 private:
  WindowPreview();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::camera
