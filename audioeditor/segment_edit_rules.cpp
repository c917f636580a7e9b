#include "audioeditor/segment_edit_rules.h"

#include <algorithm>
#include <cmath>

#include "audioeditor/wave_view_scale.h"

namespace audioeditor::edits {

std::optional<int32_t> SplitValueIndex(int32_t pos, int32_t posEnd, size_t n, int32_t splitPos) {
  if (n < 2 || posEnd <= pos || splitPos <= pos || splitPos >= posEnd) return std::nullopt;
  const double m = static_cast<double>(posEnd - pos) / static_cast<double>(n);
  for (size_t i = 1; i <= n; ++i) {
    if (pos + m * static_cast<double>(i - 1) >= splitPos) return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

SplitSamples CutSamples(const std::vector<int16_t>& all, int32_t k) {
  SplitSamples s;
  const size_t cut = std::min(all.size(), static_cast<size_t>(std::max(0, k - 1)));
  s.left.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
  s.right.assign(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
  return s;
}

DragOutput DragStep(const DragInput& in) {
  const int32_t dur = in.duration;
  int32_t minPos = in.slideStart;
  int32_t maxPos = in.slideStart + waveview::PixelToMs(waveview::kCanvasWidth, in.zoom) - dur;
  double newLeft = std::nearbyint(in.left + in.dx);
  enum { Free, Left, Right } stop = Free;
  if (in.prev.present) {
    minPos = in.prev.posEnd;
    if (newLeft < in.prev.left + in.prev.width - 1) {
      newLeft = in.prev.left + in.prev.width - 1;
      stop = Left;
    }
  }
  if (in.next.present) {
    maxPos = in.next.pos - dur;
    if (newLeft + in.width - 1 > in.next.left) {
      newLeft = in.next.left - (in.width - 1);
      stop = Right;
    }
  }
  double x = std::max(newLeft, 0.0);
  if (in.width + x >= waveview::kCanvasWidth) {
    x = std::nearbyint(waveview::kCanvasWidth - in.width);
    stop = Right;
  } else if (newLeft < 0) {
    stop = Left;
  }
  DragOutput out;
  out.left = static_cast<float>(x);
  if (stop == Left) {
    out.pos = minPos;
  } else if (stop == Right) {
    out.pos = maxPos;
  } else {
    out.pos = waveview::PixelToMs(static_cast<int32_t>(std::nearbyint(x + 1)), in.zoom) + in.slideStart;
    if (out.pos < minPos) out.pos = minPos;
    else if (out.pos > maxPos) out.pos = maxPos;
  }
  return out;
}

TrackMenuState TrackMenuEnabling(const WaveTracks& tracks, int32_t currIndex, const std::array<float, 2>& playLineLeft) {
  TrackMenuState s;
  if (HasSelectedSegment(tracks, currIndex)) {
    s.remove = true;
    s.split = CanSplitAtPlayLine(tracks, currIndex, playLineLeft);
  }
  return s;
}

std::vector<int16_t> SegmentsToRemove(const WaveTracks& tracks, int32_t currIndex) {
  std::vector<int16_t> out;
  for (const CWaveTrack& t : tracks) {
    if (!t.selected) continue;
    for (int32_t n = 1; n <= t.Count(); ++n) {
      const IWaveSegment& s = t.item(n);
      if (s.selected && s.slideIndex == currIndex) out.push_back(s.segIndex);
    }
  }
  return out;
}

RemoveRefusal CheckRemove(const WaveTracks& tracks, int32_t currIndex, bool seeking, bool hasVideoRecords) {
  if (seeking) return RemoveRefusal::Seeking;
  if (tracks[0].selected && hasVideoRecords) return RemoveRefusal::VideoRecords;
  if (tracks[0].selected) {
    int32_t onSlide = 0;
    for (int32_t n = 1; n <= tracks[0].Count(); ++n)
      if (tracks[0].item(n).slideIndex == currIndex) ++onSlide;
    int32_t chosen = 0;
    for (int32_t n = 1; n <= tracks[0].Count(); ++n) {
      const IWaveSegment& s = tracks[0].item(n);
      if (s.selected && s.slideIndex == currIndex) ++chosen;
    }
    // A slide keeps at least one segment on Track 1.
    if (onSlide > 0 && chosen >= onSlide) return RemoveRefusal::WholeTrack1;
  }
  return RemoveRefusal::None;
}

}  // namespace audioeditor::edits
