#pragma once
// Exports of libzqOptimize.so for the MP4 and MP3 exports.  Paths are UTF-8.
// Jobs return at once; their state is polled (times in ms while running, -1
// when ended, negative failure values otherwise).
#include "plat/base/export.h"
#include <cstdint>

extern "C" {

// MP4: "media.mp4" in outFolder.  iconsFolder holds "icons/cursor.gif";
// programFolder may hold the "ffmpeg" program (else it is taken from PATH).
BRV_EXPORT int32_t zq2mp4(const char* source, const char* iconsFolder, const char* outFolder, const char* programFolder,
               const int32_t* width, const int32_t* height, const int32_t* profile, int32_t realCursor,
               int32_t endTimeMs);
BRV_EXPORT int32_t getZq2mp4Status();
BRV_EXPORT int32_t stopZq2mp4();
BRV_EXPORT int32_t SetCustomBitrate(int32_t kbps);
BRV_EXPORT int32_t getZqDuration(const char* path);

// Camera picture-in-picture: size in the movie and offset from its top-left
// corner (-1: the top-right corner).  Returns top.
BRV_EXPORT int32_t SetVideoAreaInMp4(int32_t width, int32_t height, int32_t top, int32_t left);
BRV_EXPORT int32_t SetVideoAreaInWmv(int32_t width, int32_t height, int32_t top, int32_t left);
// -1 unreadable, 0 no camera track, 1 with the smallest camera size used.
BRV_EXPORT int32_t GetVideoMinDim(const char* path, int32_t* width, int32_t* height);

// MP3 of the sound track, 22050 Hz, 128 kbit/s.
BRV_EXPORT int32_t Zq2Mp3(const char* source, const char* destination);
BRV_EXPORT int32_t Zq2Mp3FrameTime();
BRV_EXPORT int32_t StopZq2Mp3();

// FRAME records up to the delimiter; -1 when the file cannot be opened.
BRV_EXPORT int32_t GetFrameCount(const char* path);

}  // extern "C"

namespace convert {

// Status values of the MP4 export besides times and encoder codes.
inline constexpr int32_t kJobEnded = -1;
inline constexpr int32_t kJobFailed = -2;
inline constexpr int32_t kMp4SizeLimit = -256;
// Zq2Mp3FrameTime before its worker started.
inline constexpr int32_t kMp3NotStarted = -2;

}  // namespace convert
