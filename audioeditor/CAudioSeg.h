#pragma once
// One audio segment of a track, and the snapshot the edit history keeps of
// a segment control (which also carries the action's distance, volume
// change and split position).  UI thread only.
#include <cstdint>
#include <string>

class CAudioSeg {
 public:
  int32_t pos = 0;
  int32_t posEnd = 0;
  int32_t fileIndex = 0;  // 1-based in the builder's sources, -1 not listed
  int32_t srcPos = 0;
  int32_t srcPosEnd = 0;
  int32_t volPercent = 0;
  int16_t trackIndex = 0;
  int16_t segIndex = 0;
  std::string srcFile;
  int32_t posDiff = 0;
  int32_t volDiff = 0;
  int32_t splitPos = 0;
  int32_t slideIndex = 0;

  int32_t duration() const { return posEnd - pos; }
};
