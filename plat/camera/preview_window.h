#pragma once
// A small topmost window of our own that shows camera pictures, scaled to
// its size.  It lives on an X connection of its own, so the camera's thread
// may draw into it while the opener's thread owns it.
#include <cstdint>
#include <memory>
#include <string>

namespace plat::camera {

class PreviewWindow {
 public:
  // Null when there is no display.  display null: $DISPLAY.
  static std::unique_ptr<PreviewWindow> Create(const std::string& title, int x, int y, int width, int height,
                                               const char* display = nullptr);
  // The window registered under this id, or null (ids are the X windows').
  static PreviewWindow* Find(uint32_t id);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  uint32_t id() const { return window_; }
  // One picture in the camera's layout (see camera.h); false when it cannot
  // be shown.  Any thread.
  bool Show(uint32_t fourcc, int32_t width, int32_t height, const uint8_t* data, uint32_t bytes);

 private:
  PreviewWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint32_t window_ = 0;
};

}  // namespace plat::camera
