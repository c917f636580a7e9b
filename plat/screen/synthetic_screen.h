#pragma once
// A screen held in memory: tests paint it and the recorder grabs it like the
// real display.
#include <mutex>
#include <optional>

#include "plat/screen/screen_source.h"

namespace plat::screen {

class SyntheticScreen : public ScreenSource {
 public:
  // bitsPerPixel 16, 24 or 32; the picture starts black, one monitor.
  SyntheticScreen(int32_t width, int32_t height, int bitsPerPixel);

  int BitsPerPixel() const override { return bpp_; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  std::vector<Monitor> Monitors() override;
  bool Capture(int32_t x, int32_t y, int32_t width, int32_t height) override;
  const uint8_t* Row(int32_t y) const override;
  bool CursorPosition(int32_t& x, int32_t& y) override;
  // The shape set with SetCursorShape at the position set with SetCursor.
  bool CursorShape(CursorImage& out) override;
  void AskCursorShape() override;
  std::u16string ForegroundTitle() override;

  // Painting, from any thread.  The value is the pixel's bytes as stored
  // (RGB565 for 16 bits, B | G << 8 | R << 16 otherwise).
  void SetPixel(int32_t x, int32_t y, uint32_t value);
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);
  uint32_t Pixel(int32_t x, int32_t y) const;
  void SetMonitors(std::vector<Monitor> monitors);
  void SetCursor(int32_t x, int32_t y);
  void SetCursorShape(CursorImage shape);
  void SetTitle(std::u16string title);
  int captures() const;

 private:
  const int32_t width_, height_;
  const int bpp_;
  const int bytesPerPixel_;
  mutable std::mutex mutex_;
  std::optional<CursorImage> askedCursor_;
  std::vector<uint8_t> screen_;
  std::vector<uint8_t> picture_;
  int32_t pictureWidth_ = 0;
  std::vector<Monitor> monitors_;
  int32_t cursorX_ = 0, cursorY_ = 0;
  CursorImage cursorShape_;
  std::u16string title_;
  int captures_ = 0;
};

}  // namespace plat::screen
