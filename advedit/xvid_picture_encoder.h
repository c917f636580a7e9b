#pragma once
// An xvidcore encoder with single-pass rate control, for camera pictures
// (planar I420) and screen blocks (packed B, G, R).
#include "advedit/picture_encoder.h"

namespace advedit {

inline constexpr int kXvidInputI420 = 2;
inline constexpr int kXvidInputBgr = 512;

class XvidPictureEncoder : public PictureEncoder {
 public:
  // maxKeyInterval <= 0 means frame rate x 10; inputCsp kXvidInput*.
  XvidPictureEncoder(int width, int height, double fps, int bitrate, int maxKeyInterval, int inputCsp);
  ~XvidPictureEncoder() override { Destroy(); }
  XvidPictureEncoder(const XvidPictureEncoder&) = delete;
  XvidPictureEncoder& operator=(const XvidPictureEncoder&) = delete;

  // 1 ready, 0 failure.
  int Initialize();
  void Destroy();
  int Encode(const uint8_t* picture, uint8_t* out, size_t capacity, bool forceKey, bool* isKey) override;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  double fps_;
  int bitrate_, maxKey_, csp_;
  void* handle_ = nullptr;
};

}  // namespace advedit
