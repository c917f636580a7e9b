#include "audioeditor/CAudioSegList.h"

#include <utility>

bool CAudioSegList::Place(CAudioSeg seg, int32_t iBefore, int32_t iAfter) {
  const int32_t n = Count();
  size_t at = items_.size();
  if (iBefore != -1) {
    if (iBefore < 1 || iBefore > n) return false;
    at = static_cast<size_t>(iBefore - 1);
  } else if (iAfter != -1) {
    if (iAfter < 1 || iAfter > n) return false;
    at = static_cast<size_t>(iAfter);
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(seg));
  return true;
}

bool CAudioSegList::Add(int32_t pos, int32_t posEnd, int32_t fileIndex, int32_t srcPos, int32_t srcPosEnd,
                        int32_t volPercent, int16_t trackIndex, int32_t iBefore, int32_t iAfter) {
  CAudioSeg s;
  s.pos = pos;
  s.posEnd = posEnd;
  s.fileIndex = fileIndex;
  s.srcPos = srcPos;
  s.srcPosEnd = srcPosEnd;
  s.volPercent = volPercent;
  s.trackIndex = trackIndex;
  return Place(std::move(s), iBefore, iAfter);
}

bool CAudioSegList::AddItem(const CAudioSeg& seg, int32_t iBefore, int32_t iAfter) {
  return Add(seg.pos, seg.posEnd, seg.fileIndex, seg.srcPos, seg.srcPosEnd, seg.volPercent, seg.trackIndex, iBefore,
             iAfter);
}

bool CAudioSegList::Remove(int32_t n) {
  if (n < 1 || n > Count()) return false;
  items_.erase(items_.begin() + (n - 1));
  return true;
}

bool CAudioSegList::RemoveAll() {
  while (!items_.empty()) items_.pop_back();
  return true;
}

bool CAudioSegList::Switch(int32_t i, int32_t j) {
  if (i < 1 || j < 1 || i > Count() || j > Count()) return false;
  std::swap(items_[static_cast<size_t>(i - 1)], items_[static_cast<size_t>(j - 1)]);
  return true;
}

void CAudioSegList::Optimize() {
  // From the back, so that a run of any length collapses into its first.
  for (int32_t a = Count() - 1; a >= 1; --a) {
    CAudioSeg& s = item(a);
    const CAudioSeg& t = item(a + 1);
    if (t.fileIndex == s.fileIndex && t.trackIndex == s.trackIndex && t.volPercent == s.volPercent &&
        t.pos == s.posEnd && t.srcPos == s.srcPosEnd) {
      s.posEnd = t.posEnd;
      s.srcPosEnd = t.srcPosEnd;
      Remove(a + 1);
    }
  }
}
