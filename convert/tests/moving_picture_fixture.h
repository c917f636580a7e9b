#pragma once
// Recordings with moving-picture sections for the Xvid re-packing tests and
// fuzz seeds: whole-screen zlib key frames over a desktop, runs of JPEG
// blocks of a video, a small zlib change, sound records and cursor moves.
#include <cstdint>
#include <string>
#include <vector>

namespace convtest {

struct VideoRun {
  uint32_t from, to;  // first and last block time (every 64 ms)
  int left, top;      // block rectangles, bottom-up rows
  bool jitter;        // every other block 8 pixels smaller, centred
};

struct MovingPictureShape {
  int width = 640, height = 480;
  uint32_t durationMs = 3072;
  uint32_t keyEveryMs = 1024;
  int videoWidth = 240, videoHeight = 180;
  std::vector<VideoRun> runs;
  // A 64 x 32 zlib block at (width - 140, height - 80) at this time.
  uint32_t changeMs = 512;
};

// The whole file; empty when the JPEG component cannot code.
std::string MovingPictureRecording(const MovingPictureShape& shape);

}  // namespace convtest
