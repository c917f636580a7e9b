#pragma once
// zqLib's picture and thumbnail exports.  Paths are UTF-8.
// Every entry here is the library's interface (BRV_EXPORT), whether or not a
// program binds it today.
#include <cstdint>

#include "plat/base/export.h"

extern "C" {

// A BMP capture (uncompressed, bottom-up, 8/16/24/32 bits, pixels at 54) to
// a JPEG of width x height at quality 90.  1 written, 0 refused or failed.
BRV_EXPORT int32_t BmpResize(const char* bmpPath, const char* jpegPath, int32_t width, int32_t height);
BRV_EXPORT int32_t BmpResizeImage(const char* bmpPath, const char* jpegPath);

// Replaces the target picture by the source fitted into the target's size on
// black, saved as PNG under the target's name.  The target stays as it was
// when anything fails.
BRV_EXPORT void DrawImageToFit(const char* targetPath, const char* sourcePath);

// The index of the picture encoder for a MIME type ("image/png", ...) and its
// format name in *format, or -1.
BRV_EXPORT int32_t FindEncoderByMime(const char* mime, const char** format);

// One thumbnail of the key frame at or after timeMs, fitted into the box.
BRV_EXPORT int32_t CreateThumbNail(const char* mediaPath, const char* jpegPath, int32_t timeMs,
                        int32_t boxWidth, int32_t boxHeight);
// A job that writes one thumbnail per time of the list into the folder next
// to the media file; polled with ThumbTime (-1 when it has ended).
BRV_EXPORT int32_t ThumbCreate(const char* mediaPath, const char* timeListPath);
BRV_EXPORT int32_t ThumbCreate2(const char* mediaPath, const char* timeListPath, const char* folderName,
                     int32_t boxWidth, int32_t boxHeight);
BRV_EXPORT int32_t ThumbStop();
BRV_EXPORT int32_t ThumbTime();

// Resizes R, G, B pixels and sharpens them (unsharp mask).
BRV_EXPORT void ResizeAndSharpen(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride,
                      uint8_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                      double radius, double sigma, double amount, double threshold);

}  // extern "C"
