#pragma once
// The arithmetic of the segment edits, free of windows: where a split cuts a
// segment's sampled values, where a dragged segment may go between its
// neighbours, and the track-edit menu's enabling.
#include <cstdint>
#include <optional>
#include <vector>

#include "audioeditor/CWaveTrack.h"

namespace audioeditor::edits {

// A time cut down to the 64 ms grid.
inline int32_t AlignDown64(int32_t ms) { return ms - ms % 64; }

// The first right-hand value k (1-based, 2..n) of a split of a segment of
// [pos, posEnd) with n values at splitPos: the smallest i with
// pos + m(i - 1) >= splitPos, m the ms per value.  Empty for a split
// outside the segment or inside its last value's interval, where the right
// piece would get no value.
std::optional<int32_t> SplitValueIndex(int32_t pos, int32_t posEnd, size_t n, int32_t splitPos);

struct SplitSamples {
  std::vector<int16_t> left, right;
};
SplitSamples CutSamples(const std::vector<int16_t>& all, int32_t k);

// A segment's neighbours on its track within its slide, for a drag.
struct DragNeighbour {
  bool present = false;
  float left = 0, width = 0;
  int32_t pos = 0, posEnd = 0;
};
struct DragInput {
  float left = 0, width = 0;  // the segment's place before this move step
  double dx = 0;              // pointer's move since the button went down, pixels
  int32_t slideStart = 0;
  int32_t duration = 0;
  int32_t zoom = 1;
  DragNeighbour prev, next;
};
struct DragOutput {
  float left = 0;
  int32_t pos = 0;
};
// One move step of a dragged segment: it never passes a neighbour, the
// slide's start or the canvas' right edge, and a free move snaps to a column.
DragOutput DragStep(const DragInput& in);

struct TrackMenuState {
  bool split = false;
  bool remove = false;
};
// playLineLeft: each track's play line column.
TrackMenuState TrackMenuEnabling(const WaveTracks& tracks, int32_t currIndex, const std::array<float, 2>& playLineLeft);

// Why a Remove is refused (none: allowed).
enum class RemoveRefusal { None, Seeking, VideoRecords, WholeTrack1 };
RemoveRefusal CheckRemove(const WaveTracks& tracks, int32_t currIndex, bool seeking, bool hasVideoRecords);
// What Remove takes: the selected segments of the selected tracks, Track 1
// first, each in list order.
std::vector<int16_t> SegmentsToRemove(const WaveTracks& tracks, int32_t currIndex);

}  // namespace audioeditor::edits
