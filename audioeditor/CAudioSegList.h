#pragma once
// An ordered list of audio segments (positions 1-based), one per track in
// the play-list builder: filled, joined where segments continue each other,
// then read.  UI thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audioeditor/CAudioSeg.h"

class CAudioSegList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Position n, 1-based; out of range is a caller's fault (checked).
  CAudioSeg& item(int32_t n) { return items_.at(static_cast<size_t>(n - 1)); }
  const CAudioSeg& item(int32_t n) const { return items_.at(static_cast<size_t>(n - 1)); }
  const std::vector<CAudioSeg>& Items() const { return items_; }

  // Before iBefore when it is not -1, else after iAfter when that is not -1,
  // else at the end.  False, with nothing added, for a position outside the
  // list.
  bool Add(int32_t pos, int32_t posEnd, int32_t fileIndex, int32_t srcPos, int32_t srcPosEnd, int32_t volPercent,
           int16_t trackIndex, int32_t iBefore = -1, int32_t iAfter = -1);
  // Copies the seven play-list fields only.
  bool AddItem(const CAudioSeg& seg, int32_t iBefore = -1, int32_t iAfter = -1);
  // False, with nothing removed, for a position outside the list.
  bool Remove(int32_t n);
  bool RemoveAll();
  // False, with nothing changed, when i or j is not a position of the list.
  bool Switch(int32_t i, int32_t j);
  void Optimize();

 private:
  bool Place(CAudioSeg seg, int32_t iBefore, int32_t iAfter);
  std::vector<CAudioSeg> items_;
};
