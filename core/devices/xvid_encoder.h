#pragma once
// The webcam track's MPEG-4 (Advanced Simple Profile) encoder over
// xvidcore: single-pass rate control at a bitrate, no B-pictures.
#include <cstdint>

#include "plat/base/export.h"

class BRV_EXPORT CXvidEncoder {
 public:
  // colourSpace: xvidcore's input colour space (2, 4, 8, 16, 32 or 512).
  CXvidEncoder(int32_t width, int32_t height, double frameRate, int32_t bitrate, int32_t maxKeyInterval,
               int32_t colourSpace);
  ~CXvidEncoder();
  CXvidEncoder(const CXvidEncoder&) = delete;
  CXvidEncoder& operator=(const CXvidEncoder&) = delete;

  // 1 when the encoder was created, else 0.
  int Initialize();
  // Codes one picture (null: none) into out; the coded bytes, negative on
  // an error.  *isKey tells whether a key picture was made.
  int Encode(const uint8_t* picture, uint8_t* out, int32_t outSize, bool forceKey, bool* isKey);

  // The frame rate as xvidcore's base / increment.
  static void RateParts(double frameRate, int32_t& base, int32_t& increment);
  // Bytes per row of an input picture.
  static int32_t Stride(int32_t colourSpace, int32_t width);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_, height_;
  double frameRate_;
  int32_t bitrate_, maxKeyInterval_;
  int32_t quality_ = 6;
  int32_t colourSpace_;
  void* handle_ = nullptr;
};
