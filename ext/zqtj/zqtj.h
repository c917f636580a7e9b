#pragma once
// The JPEG component's entry points, as its callers bind them by name.  The
// signatures and constants are those of the TurboJPEG interface.
#include <cstdint>

extern "C" {
typedef void* zqtjhandle;

// Pixel formats callers pass.
enum { ZQTJ_PF_BGR = 1, ZQTJ_PF_GRAY = 6, ZQTJ_PF_BGRA = 8 };
// Subsampling 0 = 4:4:4.
enum { ZQTJ_SAMP_444 = 0 };
// Flags.
enum { ZQTJ_FLAG_BOTTOMUP = 2, ZQTJ_FLAG_NOREALLOC = 1024 };

typedef zqtjhandle (*tjInitCompress_fn)();
typedef int (*tjCompress2_fn)(zqtjhandle, const unsigned char* src, int width, int pitch,
                              int height, int pixelFormat, unsigned char** jpegBuf,
                              unsigned long* jpegSize, int jpegSubsamp, int jpegQual, int flags);
typedef int (*tjDestroy_fn)(zqtjhandle);
typedef zqtjhandle (*tjInitDecompress_fn)();
typedef int (*tjDecompressHeader2_fn)(zqtjhandle, unsigned char* jpegBuf, unsigned long jpegSize,
                                      int* width, int* height, int* jpegSubsamp);
typedef int (*tjDecompress2_fn)(zqtjhandle, const unsigned char* jpegBuf, unsigned long jpegSize,
                                unsigned char* dstBuf, int width, int pitch, int height,
                                int pixelFormat, int flags);
}

// The file name the component is loaded by.
inline constexpr char kZqtjLibraryName[] = "libzqtj.so";
