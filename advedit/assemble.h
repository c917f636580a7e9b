#pragma once
// Assembling a media file from still pictures and audio-track files: the
// pictures are painted into a canvas of the screen and written as FRAME
// records; the tracks' AUDIO and camera records are copied re-timed.
#include "plat/base/export.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace advedit {

struct PictureItem {
  int32_t time, x, y, width, height, picture, key;
};
struct AssembleSegment {
  int32_t pos, srcPos, length, source, reserved;
};
static_assert(sizeof(PictureItem) == 28 && sizeof(AssembleSegment) == 20);

// Camera size code of a picture size: 160x120 is 1, 240x180 2, 320x240 4,
// 0 without camera.
uint8_t CameraCodeOfSize(int32_t width, int32_t height);

// Runs the whole job; percent follows the output time (below 100).  The
// caller publishes the end, so that it shows together with the job's end.
bool RunAssemble(const std::string& output, const std::vector<std::string>& pictures,
                 const std::vector<std::string>& sources, const std::vector<PictureItem>& items,
                 const std::vector<AssembleSegment>& segments, std::atomic<int32_t>& percent);

}  // namespace advedit

extern "C" {
BRV_EXPORT int32_t bvExportZQ(const char* output, const char* pictures, int32_t nPictures, const char* sources,
                   int32_t nSources, const advedit::PictureItem* items, int32_t nItems,
                   const advedit::AssembleSegment* segments, int32_t nSegments);
// 0..100 while running and done, -1 failed or before any job.
BRV_EXPORT int32_t bvGetExportPercent();
}
