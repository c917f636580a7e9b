#pragma once
// The pictures the MP4 export hands its encoder: the rebuilt screen fitted
// to the output size, the cursor drawn on it, and the camera picture in a
// corner.  Driven record by record by the export's worker thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/frame_decoder.h"
#include "core/devices/xvid_decoder.h"
#include "core/format/header_index.h"
#include "plat/base/dynlib.h"

namespace convert {

// The one camera picture-in-picture setting of the MP4 and Windows Media
// exports: set by the dialogs before a job, read by the job.
struct VideoAreaSetting {
  int32_t enabled = 0;
  int32_t width = 0, height = 0;
  int32_t top = -1, left = -1;
};
VideoAreaSetting GetVideoArea();
void ResetVideoArea();

// 24-bit pixels with their size and padded row length.
struct CursorPicture {
  int width = 0, height = 0, hotX = 0, hotY = 0, rowBytes = 0;
  std::vector<uint8_t> pixels;  // top row first, B, G, R
};

// Draws a top-row-first picture into a bottom-row-first one (stride
// pictureWidth x 3) at (x, y) counted from its top left corner; white
// pixels are transparent; nothing at all when x or y is negative; cut at
// the right and bottom edges.
void DrawCursorPicture(int width, int height, int rowBytes, int x, int y, const uint8_t* cursor,
                       uint8_t* picture, int pictureWidth, int pictureHeight);

// Where the records behind the current one lie, for looking ahead.
struct RecordsAhead {
  FILE* file = nullptr;
  uint64_t from = 0, limit = 0;
};

// Walks the records ahead for a cursor picture within 500 ms of timeMs.
bool FindCursorPictureAhead(const RecordsAhead& ahead, int32_t timeMs);

// Reverses the row order.
void FlipRows(uint8_t* pixels, int height, int rowBytes);
// Swaps the first and third byte of each pixel.
void SwapRedBlue(uint8_t* pixels, int width, int height, int rowBytes);

// 0 same size, 2 crop of up to 3 pixels, 1 scale.
int ChooseFittingMode(int srcW, int srcH, int outW, int outH);

class Mp4Composer {
 public:
  // W x H output; pictureBytes the size of each picture buffer.
  Mp4Composer(int outW, int outH, size_t pictureBytes, bool realCursor);

  // Fitting mode from the header; in scale mode binds the core's sharpening
  // resize (a missing one falls back to the bilinear resize).
  void ChooseFitting(int headerW, int headerH);
  // Segments keep their size, centred on black; a larger one is refused.
  void KeepSegmentSize() { keepSize_ = true; }
  // Camera set-up when the recording has a camera track and an area is set.
  void SetUpCamera(const ZQ_Header& header, const VideoAreaSetting& area);
  // "icons/cursor.gif" under iconsFolder; false when it cannot be read.
  bool LoadDefaultCursor(const std::string& iconsFolder);

  void OnKeyPicture(const zqIndex& entry);
  // Fits current (24-bit B, G, R, bottom row first) to the output size.
  void FitPicture(const BlockPicture& current);
  void OnCursorPosition(int16_t x, int16_t y);
  // payload: the record after its 9-byte head; ahead the records behind it
  // (for the look-ahead of the default cursor).
  void OnCursorPicture(const uint8_t* payload, size_t length, int32_t timeMs, const RecordsAhead& ahead);
  bool HasCamera() const { return xvid_ != nullptr; }
  bool WaitingForCameraKey() const { return waiting_; }
  void OnCamera(bool key, const uint8_t* data, size_t length);
  // Builds the encoder picture (W x H, bottom row first, B, G, R).
  void Compose() { ComposeInto(encoder_.data()); }
  // The same into a buffer of W x H x 3 bytes of the caller's, which it
  // overwrites whole.
  void ComposeInto(uint8_t* picture);

  bool changed = false;
  const uint8_t* encoderPixels() const { return encoder_.data(); }
  // For tests: the position and the scale of the last fitting.
  int cursorX() const { return x_; }
  int cursorY() const { return y_; }
  double sx() const { return sx_; }
  double sy() const { return sy_; }
  bool cursorShown() const;

 private:
  int W_, H_;
  bool realCursor_;
  int mode_ = 0;
  bool keepSize_ = false;
  plat::DynLib zqLib_;
  using ResizeFn = void (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, double,
                            double, double, double);
  ResizeFn sharpen_ = nullptr;

  std::vector<uint8_t> fitted_, compose_, encoder_;
  BlockPicture fitted_pic_, compose_pic_;
  double sx_ = 1, sy_ = 1;

  CursorPicture table_[100];
  CursorPicture default_;
  int current_ = -1, hidden_ = -1;
  bool forced_ = false;
  int x_ = 0, y_ = 0;

  std::unique_ptr<CXvidDecoder> xvid_;
  std::vector<uint8_t> camPic_, camArea_, camTmp_;
  int camW_ = 0, camH_ = 0;  // 0: no camera picture
  VideoAreaSetting area_;
  bool waiting_ = false;
};

}  // namespace convert
