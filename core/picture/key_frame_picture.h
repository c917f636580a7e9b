#pragma once
// The screen picture of a key frame, found through the media file's index
// and decoded whatever its compression: zlib (0), JPEG (1, through the JPEG
// component), JPEG XR (3) and LZMA (6).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/format/header_index.h"
#include "core/format/jpeg_component.h"
#include "core/format/jxr_glue.h"

namespace picture {

// Largest FRAME record read for a picture; longer ones are skipped.
inline constexpr uint32_t kMaxFrameRecord = 10 * 1024 * 1024;
// Largest key-frame picture decoded (8192 x 8192; screens are smaller).
inline constexpr uint64_t kMaxPicturePixels = uint64_t{8192} * 8192;

struct KeyFramePicture {
  std::vector<uint8_t> pixels;  // 24-bit B, G, R, bottom-up
  int32_t width = 0;
  int32_t height = 0;
  int32_t timeMs = 0;           // the key frame's own time
};

enum class DecodeResult { Ok, NoEntry, Skip, ReadFailed };

// Decoders shared by the pictures of one job.
struct KeyFrameDecoders {
  zqcore::JpegComponent* jpeg = nullptr;  // loaded for decompression, or null
  ZqJxrFactories* jxr = nullptr;
};

// The key frame at or after t.  Skip: no usable picture (not a FRAME, not
// the whole picture, larger than the header's picture, a kind without a
// decoder, damaged data); ReadFailed:
// the file could not be read at the index's offset.
DecodeResult DecodeKeyFramePicture(FILE* media, const zq::HeaderAndIndex& hi, int32_t t,
                                   const KeyFrameDecoders& dec, KeyFramePicture& out);

// Scales a key-frame picture into the box, sharpens it and writes it as a
// JPEG (through a temporary file).  False when anything fails.
bool WriteThumbnail(const KeyFramePicture& pic, const char* outPath, int32_t boxW, int32_t boxH);

}  // namespace picture
