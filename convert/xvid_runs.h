#pragma once
// Finding runs of moving-picture blocks in a segment: the JPEG and JPEG XR
// blocks that keep covering roughly one rectangle, grouped so that each run
// can be coded as one Xvid video of its area.  Rectangles count rows from the
// bottom, edges inclusive.
#include <cstdint>
#include <vector>

#include "core/format/media_format.h"

namespace convert {

struct RepackCandidate {
  uint32_t time = 0;
  int32_t recordedLeft = 0, recordedTop = 0;  // finds the block again
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // grows to the run's union
  uint32_t group = 0;
  uint32_t run = 0;  // blocks that follow within the run
};

// Smallest block that can be part of a run.
inline constexpr int32_t kRunMinWidth = 120, kRunMinHeight = 90;
// Blocks further apart in time are never one run.
inline constexpr uint32_t kRunMaxGapMs = 2000;
// A run is coded when its first block is followed by this many.
inline constexpr uint32_t kRunCodedLength = 5;
// A block may start a new run in the middle when this many follow it.
inline constexpr uint32_t kRunJoinLength = 3;

// Whether the block keeps room for its area to grow to a multiple of 8
// inside a picture of w x h whose side is not such a multiple.
bool FitsBlockGrid(const ScreenBlock& b, int32_t pictureWidth, int32_t pictureHeight);

// A FRAME block that may be part of a run: not a key block, JPEG or JPEG
// XR, large enough, inside the picture and on the grid.
bool IsRunCandidate(const ScreenBlock& b, int32_t pictureWidth, int32_t pictureHeight);

// Numbers the groups and counts the runs, from the last candidate back to
// the first; each candidate's rectangle grows to the union of the run that
// follows it.  True when some run is long enough to be coded.
bool GroupCandidates(std::vector<RepackCandidate>& candidates);

// The run's area with both sides a multiple of 8: the low edge moves down by
// what is missing, or, where that passes 0, the area starts at 0.  False
// when the area does not fit the picture.
bool AlignRunArea(const RepackCandidate& c, int32_t pictureWidth, int32_t pictureHeight, ScreenBlock& area);

}  // namespace convert
