#pragma once
// A small topmost window of our own for the recording's camera preview.
// The pictures reach it as they reach any window a caller names
// (window_preview.h); this is only the window, on an X connection of its own.
#include <cstdint>
#include <memory>
#include <string>

namespace plat::camera {

class PreviewWindow {
 public:
  // Null when there is no display.  display null: $DISPLAY.
  static std::unique_ptr<PreviewWindow> Create(const std::string& title, int x, int y, int width, int height,
                                               const char* display = nullptr);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  // The X window's id.
  uint32_t id() const { return window_; }

 private:
  PreviewWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint32_t window_ = 0;
};

}  // namespace plat::camera
