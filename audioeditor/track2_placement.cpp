#include "audioeditor/track2_placement.h"

#include <vector>

namespace audioeditor {

int16_t FindSegInRange(const CWaveTrack& track, int32_t row, int32_t startPos, int32_t endPos) {
  for (int32_t n = 1; n <= track.Count(); ++n) {
    const IWaveSegment& w = track.item(n);
    if (w.slideIndex != row) continue;
    if ((startPos <= w.pos && w.pos < endPos) || (w.pos < startPos && startPos < w.posEnd)) return w.segIndex;
  }
  return -1;
}

void MakeRoomForInsert(const CWaveTrack& track, IHistoryHost& host, int32_t row, int32_t& pos, int32_t duration,
                       int16_t s) {
  const IWaveSegment* seg = track.Find(s);
  if (!seg) return;
  int32_t at = track.getItemIndex(s);
  if (seg->pos < pos) {
    // The new sound follows the segment it would have cut.
    pos = seg->posEnd;
    ++at;
    if (at > track.Count() || track.item(at).slideIndex > row || track.item(at).pos >= pos + duration) return;
  }
  int32_t target = pos + duration;
  while (at <= track.Count()) {
    const IWaveSegment& c = track.item(at);
    if (c.slideIndex != row || c.pos >= target) break;
    const int16_t index = c.segIndex;
    host.MoveWaveSeg(index, target - c.pos, false, false);
    const IWaveSegment* moved = track.Find(index);
    if (!moved) break;
    target = moved->posEnd;
    at = track.getItemIndex(index) + 1;
  }
}

void ClearRangeForOverwrite(const CWaveTrack& track, IHistoryHost& host, int32_t row, int32_t startPos,
                            int32_t duration, int16_t s) {
  const int32_t endPos = startPos + duration;
  const IWaveSegment* seg = track.Find(s);
  if (!seg) return;
  int32_t first = track.getItemIndex(s);
  if (seg->pos < startPos) {
    host.SplitWaveSeg(s, startPos, false);
    // The right-hand piece takes the split segment's place plus one.
    first = -1;
    for (int32_t n = 1; n <= track.Count(); ++n) {
      const IWaveSegment& w = track.item(n);
      if (w.slideIndex == row && w.pos == startPos) {
        first = n;
        break;
      }
    }
    if (first < 0) return;
  }
  std::vector<int16_t> gone;
  for (int32_t n = first; n <= track.Count(); ++n) {
    const IWaveSegment& w = track.item(n);
    if (w.slideIndex != row) break;
    if (w.posEnd <= endPos) {
      gone.push_back(w.segIndex);
      continue;
    }
    if (w.pos < endPos) {
      const int16_t index = w.segIndex;
      host.SplitWaveSeg(index, endPos, false);
      for (int32_t m = 1; m <= track.Count(); ++m) {
        const IWaveSegment& l = track.item(m);
        if (l.slideIndex == row && l.posEnd == endPos && l.pos < endPos && l.pos >= startPos) {
          gone.push_back(l.segIndex);
          break;
        }
      }
    }
    break;
  }
  for (int16_t g : gone) host.RemoveWaveSeg(g, false);
}

}  // namespace audioeditor
