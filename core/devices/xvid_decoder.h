#pragma once
// One xvidcore decoder instance: MPEG-4 pictures to planar I420 (the camera
// track) or to 24-bit B, G, R (screen blocks of kinds 4 and 5).  The picture
// size comes from the stream's own header; a stream whose pictures would not
// fit the caller's buffer yields no picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/base/export.h"

// What one decode call reported.
struct XvidDecodeStats {
  int type = 0;  // kXvidTypeVol, 0 nothing, 1.. a picture (1 intra)
  int width = 0;
  int height = 0;
};
inline constexpr int kXvidTypeVol = -1;

class BRV_EXPORT CXvidDecoder {
 public:
  CXvidDecoder() = default;
  ~CXvidDecoder() { Destroy(); }
  CXvidDecoder(const CXvidDecoder&) = delete;
  CXvidDecoder& operator=(const CXvidDecoder&) = delete;

  // 1 when the decoder instance was created, 0 otherwise.
  int Initialize();
  // One decode call on the bitstream into an I420 picture (luma stride =
  // width); bytes consumed, negative on error.  Nothing is written to i420
  // while the size is unknown or width x height x 1.5 exceeds capacity.
  int Decode(const uint8_t* bits, int length, uint8_t* i420, size_t capacity, XvidDecodeStats* stats);
  // Decode calls until a picture comes out, as B, G, R with stride width x 3.
  // With tmp (capacity bytes too) the rows end up in reverse order.  Returns
  // width x height x 3, or 0 when the bitstream ran out or the picture does
  // not fit.
  int DecodeBgr(const uint8_t* bits, int length, uint8_t* out, size_t capacity, uint8_t* tmp = nullptr);
  void Destroy();

  bool ready() const { return handle_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int Call(const uint8_t* bits, int length, int csp, uint8_t* out, int stride, XvidDecodeStats* st);
  // A stream header with a size the caller cannot hold: forget the instance's
  // buffers by starting a fresh one.
  void Reset();

  int width_ = 0;
  int height_ = 0;
  void* handle_ = nullptr;
  std::vector<uint8_t> padded_;  // the decoder reads a little past the end
};
