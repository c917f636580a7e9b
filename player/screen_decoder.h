#pragma once
// Screen blocks of FRAME records into the current screen image, and the
// changed rectangle as the presentation entry's pixels at the placement's
// scale.  Images are 24-bit B, G, R with bottom-up rows, like the blocks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/format/block_decoder.h"
#include "core/format/media_format.h"
#include "player/part_workers.h"

namespace zqplayer {

// Where the recorded picture sits in the drawing area.
struct Placement {
  int32_t width = 0, height = 0;  // drawn size
  int32_t x = 0, y = 0;           // offset in the area
};
// The KeepRatio rule: keep the size when it fits, else fit keeping the
// aspect (outside full screen snapping to the area within 1 % or 10 px),
// multiples of 4, centred.
Placement KeepRatio(int32_t w, int32_t h, int32_t areaW, int32_t areaH, bool fullScreen);

// Bilinear rescale of src (sw x sh) into the rectangle [x0, x1) x [y0, y1)
// of dst (dw x dh); each channel rounded to nearest.
void ScaleRect(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh,
               int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// A rectangle of pixels for the drawing surface.
struct Patch {
  int32_t x = 0, y = 0, width = 0, height = 0;  // on the surface (bottom-up rows)
  std::vector<uint8_t> pixels;                  // width x height x 3
};

class ScreenDecoder {
 public:
  ScreenDecoder();
  ~ScreenDecoder();
  ScreenDecoder(const ScreenDecoder&) = delete;
  ScreenDecoder& operator=(const ScreenDecoder&) = delete;

  // The JPEG component may be null (JPEG blocks then stay as they were).
  void SetJpeg(zqcore::JpegComponent* jpeg);

  // Sizes the current image to the recorded size and clears it to black;
  // false for a size outside 1 .. kMaxPictureSide.
  bool SetPictureSize(int32_t w, int32_t h);
  // The placement inside the area; the scaled image follows it.
  void SetPlacement(const Placement& p);
  void Clear();

  // decoder2: decodes the block and writes it into the current image.
  // False when the block could not be used (outside the picture, unknown
  // kind, data that do not decode): the image keeps that rectangle.
  bool Compose(const ScreenBlock& b, const uint8_t* data, size_t size);
  // decoder: Compose, then the widened rectangle at the placement's scale.
  bool ComposeAndCut(const ScreenBlock& b, const uint8_t* data, size_t size, Patch& out);
  // The whole picture at the placement's scale (for a finished seek).
  void WholePicture(Patch& out);

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  const Placement& placement() const { return place_; }
  const std::vector<uint8_t>& image() const { return image_; }
  // Exchanges the current image with a picture of the same size (a seek's
  // snapshot); false, nothing exchanged, for another size.
  bool SwapImage(std::vector<uint8_t>& picture);
  // Pastes a block decoded elsewhere (24-bit rows of its width) into the
  // current image; false, nothing changed, when it lies outside.
  bool PasteDecoded(const ScreenBlock& b, const uint8_t* pixels);
  // The helpers for the whole-picture work of a seek, started at first use.
  PartWorkers& workers();
  // Room a seek decodes its blocks into, kept from seek to seek.
  std::vector<uint8_t>& seekRoom() { return seekRoom_; }

 private:
  bool Decode(const ScreenBlock& b, const uint8_t* data, size_t size, int32_t bw, int32_t bh);
  bool Paste(const ScreenBlock& b, const uint8_t* data, size_t size);  // the image only
  void RescaleWhole();

  zq::BlockDecoders decoders_;  // the screen blocks' own instances
  int32_t w_ = 0, h_ = 0;
  Placement place_;
  std::vector<uint8_t> image_;   // recorded size
  std::vector<uint8_t> scaled_;  // placement size, when it differs
  bool scaledStale_ = false;     // the image changed outside a cut
  std::vector<uint8_t> raw_;    // the decoded block
  std::vector<uint8_t> pix24_;  // its depth conversion
  std::unique_ptr<PartWorkers> workers_;
  std::vector<uint8_t> seekRoom_;
};

}  // namespace zqplayer
