#pragma once
// Entry points of libzq2swf.so, the SWF writer of the SWF export: an
// uncompressed movie at 20 frames a second holding bitmaps (JPEG pictures as
// JPEG, the others lossless) placed
// where they are inserted, an MP3 sound stream and a cursor sprite.  One
// movie at a time per process.  Every entry returns 1 on success, 0 on
// failure; a failed movie leaves no file.
#include <cstdint>

extern "C" {

// Starts the movie at path, width x height pixels.
typedef int32_t (*SwfInitFlashFn)(const char* path, int32_t width, int32_t height);
// The sound stream: an MP3 file (MPEG-1/2 layer III, mono or stereo) laid
// from frame 0 on.  The second value is kept for callers and not used.
typedef int32_t (*SwfInsertMp3Fn)(const char* mp3Path, int32_t reserved);
// The cursor picture: a 24-bit BMP file; white pixels are transparent.
typedef int32_t (*SwfInsertCursorFn)(const char* bmpPath);
// A 24-bit BMP picture shown from frame on with its top-left corner at
// (x, y) movie pixels; kind 1 (from a JPEG block) also takes a JPEG file,
// which the movie keeps as JPEG, kind 0 any other picture.
// Kind -1 with a null path moves the cursor there.  Frames must not
// decrease between pictures; cursor moves past the movie's end are dropped.
typedef int32_t (*SwfInsertBlockFn)(const char* path, int32_t kind, int32_t frame, int32_t x, int32_t y);
// Lays the last frames and finishes the file.
typedef int32_t (*SwfEndFlashFn)();

}

namespace zq2swf {

inline constexpr char kLibraryName[] = "libzq2swf.so";
inline constexpr char kInitFlash[] = "_InitFlash";
inline constexpr char kInsertMp3[] = "_InsertMp3";
inline constexpr char kInsertCursor[] = "_InsertCursor";
inline constexpr char kInsertBlock[] = "_InsertBlock";
inline constexpr char kEndFlash[] = "_EndFlash";
inline constexpr int kFrameRate = 20;
inline constexpr int kMaxFrames = 65535;  // the frame count field

}  // namespace zq2swf
