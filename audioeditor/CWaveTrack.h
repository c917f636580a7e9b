#pragma once
// One audio track of the editor: its segment controls of every slide in
// (slide, start) order, keyed by their index.  The track owns the controls
// it lists.  UI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audioeditor/wave_segment.h"

class CWaveTrack {
 public:
  int16_t MaxSegIndex = 0;
  bool selected = false;
  // Called after a segment was listed, with its track: keeps the play line
  // and the marker line above the segments.
  std::function<void(int16_t)> onListed;

  int32_t Count() const { return static_cast<int32_t>(item_.size()); }
  // Position n, 1-based.
  IWaveSegment& item(int32_t n) const { return *item_.at(static_cast<size_t>(n - 1)); }
  // By key; nullptr when not listed.
  IWaveSegment* Find(int16_t segIndex) const;
  // 1-based position, -1 when not listed.
  int16_t getItemIndex(int16_t segIndex) const;

  // Configures the control and lists it.  False when it could not be
  // listed (another track's segment at its place, or its index already
  // listed): the control is destroyed then and nothing is left unlisted.
  bool Add(std::unique_ptr<IWaveSegment> waveSeg, int16_t segIndex, int32_t slideIndex, int16_t trackIndex, int32_t pos,
           int32_t posEnd, std::vector<int16_t> CSamples, const std::string& srcFile, int32_t srcPos, int32_t srcPosEnd,
           int32_t volPercent);
  bool SwitchSlide(int32_t slideIndex);
  void RemoveAll();
  // False, with nothing removed, for a position that does not exist.
  bool Remove(int32_t index);
  // Shift 2 (Ctrl) inverts, 1 (Shift) adds, anything else selects alone.
  void SelectSeg(int16_t segIndex, int16_t Shift);
  void SelectAll();
  void DeSelectAll();
  void ShiftPos(int32_t beginSlideIndex, int32_t posShift);

 private:
  std::vector<std::unique_ptr<IWaveSegment>> item_;
};

namespace audioeditor {

// The segment tracks of the window: element 0 Track 1, element 1 Track 2.
using WaveTracks = std::array<CWaveTrack, 2>;

// A selected segment of the current slide on either track.
bool HasSelectedSegment(const WaveTracks& tracks, int32_t currIndex);
// A selected segment of the current slide that the play line of its track
// (its Left, per track) crosses with a pixel to spare on either side.
bool CanSplitAtPlayLine(const WaveTracks& tracks, int32_t currIndex, const std::array<float, 2>& playLineLeft);

}  // namespace audioeditor
