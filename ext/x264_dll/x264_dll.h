#pragma once
// Entry points of libx264_dll.so, the H.264 encoder of the MP4 export.  The
// callers import them by ordinal; on this system an ordinal is the entry
// name the table below gives it.
//
// One encoder per process.  Call order: open (2), output file (3), set-up
// (4), options (1), then one encode (5) per picture and close (6).  The
// options arrive after open, so the encoder itself opens at the first
// picture.  Pictures are 24-bit B, G, R, bottom row first, stride width x 3.
#include <cstdint>

extern "C" {

// Ordinal 1: "--name value" pairs of the encoder's command-line options.
typedef int32_t (*X264SetOptionsFn)(const char* options);
// Ordinal 2: picture size, two values the library does not use, frame rate.
typedef int32_t (*X264OpenFn)(int32_t width, int32_t height, int32_t, int32_t, double fps);
// Ordinal 3: the stream's file (UTF-16 path), created at once; it holds
// the pictures in an FLV wrapper with their decode and display times.
typedef int32_t (*X264SetOutputFn)(const char16_t* path);
// Ordinal 4: kept for the callers' order; nothing to set.
typedef int32_t (*X264SetupFn)(int32_t);
// Ordinal 5: type 0 new, 1 key, 2 repeated picture (the same pixels as the
// call before).  0 on success, else an
// error code (negative).
typedef int32_t (*X264EncodeFrameFn)(const uint8_t* bgr, int32_t timeMs, int32_t type, int32_t,
                                     int32_t);
// Ordinal 6: drains the encoder and completes the file; 0 when it is
// complete.
typedef int32_t (*X264CloseFn)();

}

namespace x264dll {

inline constexpr char kLibraryName[] = "libx264_dll.so";

struct Ordinal {
  int number;
  const char* entry;
};
inline constexpr Ordinal kOrdinals[] = {
    {1, "h264_setOptions"}, {2, "h264_open"},        {3, "h264_setOutput"},
    {4, "h264_setup"},      {5, "h264_encodeFrame"}, {6, "h264_close"},
};
// The entry name of an ordinal, or nullptr.
constexpr const char* EntryOf(int ordinal) {
  for (const Ordinal& o : kOrdinals)
    if (o.number == ordinal) return o.entry;
  return nullptr;
}

enum ErrorCode : int32_t {
  kOk = 0,
  kNotOpen = -1,
  kBadOptions = -2,
  kEncoderFailed = -3,
  kWriteFailed = -4,
  kBadArgument = -5,
};

// Picture types of ordinal 5.
inline constexpr int32_t kTypeNew = 0;
inline constexpr int32_t kTypeKey = 1;
inline constexpr int32_t kTypeRepeat = 2;

}  // namespace x264dll
