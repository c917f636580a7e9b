#include "audioeditor/CWaveTrack.h"

#include <algorithm>

#include "plat/ui/dialogs.h"

IWaveSegment* CWaveTrack::Find(int16_t segIndex) const {
  for (const auto& s : item_)
    if (s->segIndex == segIndex) return s.get();
  return nullptr;
}

int16_t CWaveTrack::getItemIndex(int16_t segIndex) const {
  for (size_t n = 0; n < item_.size(); ++n)
    if (item_[n]->segIndex == segIndex) return static_cast<int16_t>(n + 1);
  return -1;
}

bool CWaveTrack::Add(std::unique_ptr<IWaveSegment> waveSeg, int16_t segIndex, int32_t slideIndex, int16_t trackIndex,
                     int32_t pos, int32_t posEnd, std::vector<int16_t> CSamples, const std::string& srcFile,
                     int32_t srcPos, int32_t srcPosEnd, int32_t volPercent) {
  if (!waveSeg) return false;
  // Raised even when the segment is then refused.
  if (segIndex > MaxSegIndex) MaxSegIndex = segIndex;
  IWaveSegment& w = *waveSeg;
  w.pos = pos;
  w.posEnd = posEnd;
  w.segIndex = segIndex;
  w.slideIndex = slideIndex;
  w.trackIndex = trackIndex;
  w.srcPos = srcPos;
  w.srcPosEnd = srcPosEnd;
  w.srcFile = srcFile;
  w.volPercent = volPercent;
  w.CSamples = std::move(CSamples);
  w.Redraw();
  if (Find(segIndex)) return false;
  auto at = item_.end();
  for (auto it = item_.begin(); it != item_.end(); ++it) {
    const IWaveSegment& s = **it;
    if (s.slideIndex > slideIndex) {
      at = it;
      break;
    }
    if (s.slideIndex == slideIndex && pos < s.pos) {
      if (s.trackIndex != trackIndex) {
        ui::MsgBox("TrackIndex mismatch!", ui::vbOKOnly, "CWaveTrack.Add");
        return false;
      }
      at = it;
      break;
    }
  }
  item_.insert(at, std::move(waveSeg));
  if (onListed) onListed(trackIndex);
  return true;
}

bool CWaveTrack::SwitchSlide(int32_t slideIndex) {
  bool any = false;
  for (const auto& s : item_) {
    s->Visible = s->slideIndex == slideIndex;
    any = any || s->Visible;
  }
  return any;
}

void CWaveTrack::RemoveAll() {
  while (!item_.empty()) item_.pop_back();
  MaxSegIndex = 0;
}

bool CWaveTrack::Remove(int32_t index) {
  if (index < 1 || index > Count()) return false;
  const int16_t gone = item_[static_cast<size_t>(index - 1)]->segIndex;
  item_.erase(item_.begin() + (index - 1));
  if (gone == MaxSegIndex && !item_.empty()) {
    int16_t m = item_.front()->segIndex;
    for (const auto& s : item_) m = std::max(m, s->segIndex);
    MaxSegIndex = m;
  }
  return true;
}

void CWaveTrack::SelectSeg(int16_t segIndex, int16_t Shift) {
  IWaveSegment* s = Find(segIndex);
  if (!s) return;
  if (Shift == 2) {
    s->selected = !s->selected;
  } else if (Shift == 1) {
    s->selected = true;
  } else {
    DeSelectAll();
    s->selected = true;
  }
}

void CWaveTrack::SelectAll() {
  for (const auto& s : item_) s->selected = true;
}

void CWaveTrack::DeSelectAll() {
  for (const auto& s : item_) s->selected = false;
}

void CWaveTrack::ShiftPos(int32_t beginSlideIndex, int32_t posShift) {
  for (const auto& s : item_) {
    if (s->slideIndex < beginSlideIndex) continue;
    s->pos += posShift;
    s->posEnd += posShift;
  }
}

namespace audioeditor {

bool HasSelectedSegment(const WaveTracks& tracks, int32_t currIndex) {
  for (const CWaveTrack& t : tracks)
    for (int32_t n = 1; n <= t.Count(); ++n)
      if (t.item(n).selected && t.item(n).slideIndex == currIndex) return true;
  return false;
}

bool CanSplitAtPlayLine(const WaveTracks& tracks, int32_t currIndex, const std::array<float, 2>& playLineLeft) {
  for (size_t k = 0; k < tracks.size(); ++k) {
    const float L = playLineLeft[k];
    for (int32_t n = 1; n <= tracks[k].Count(); ++n) {
      const IWaveSegment& s = tracks[k].item(n);
      if (!s.selected || s.slideIndex != currIndex) continue;
      if (s.Left + 1 < L && s.Left + s.Width - 2 > L) return true;
    }
  }
  return false;
}

}  // namespace audioeditor
