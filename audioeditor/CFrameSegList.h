#pragma once
// The picture side of a play list while it is built: which stretch of the
// recorded media shows during which stretch of the timeline.  Positions
// 1-based.  UI thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class CFrameSeg {
 public:
  int32_t pos = 0;
  int32_t posEnd = 0;
  int32_t srcPos = 0;
  int32_t srcPosEnd = 0;
};

class CFrameSegList {
 public:
  int32_t Count() const { return static_cast<int32_t>(item_.size()); }
  CFrameSeg& item(int32_t n) { return item_.at(static_cast<size_t>(n - 1)); }
  const CFrameSeg& item(int32_t n) const { return item_.at(static_cast<size_t>(n - 1)); }
  const std::vector<CFrameSeg>& Items() const { return item_; }
  // Before position `before`, at the end when it is -1; False, with nothing
  // added, for a position outside the list.
  bool Add(int32_t pos, int32_t posEnd, int32_t srcPos, int32_t srcPosEnd, int32_t before = -1);

 private:
  std::vector<CFrameSeg> item_;
};
