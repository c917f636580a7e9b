#pragma once
// A seek decodes the records from the key frame before its target.  Most
// screen blocks of that stretch are painted over again before the target:
// walking back from the target, a block wholly covered by later opaque
// blocks need not be decoded at all.  A decoded picture kept inside the
// piece (a snapshot, counted in records from the piece's start) replaces
// every block before it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/format/media_format.h"

namespace zqplayer {

class SeekPlan {
 public:
  // Reads the records of p[0, n) up to the first sound record at or after
  // seekTime (the one that ends the seek) and marks the FRAME records that
  // later blocks cover.  The picture is w x h; jpegUsable says whether JPEG
  // blocks decode here (a block that may fail to decode covers nothing).
  // starts: the record counts of the snapshots there are, rising; the plan
  // takes the last one the seek reaches.
  void Make(const uint8_t* p, size_t n, int32_t seekTime, int32_t w, int32_t h, bool jpegUsable,
            const std::vector<size_t>& starts = {});
  void Clear() {
    skip_.clear();
    start_ = 0;
  }
  // The snapshot the plan starts from (records before it); 0 none.
  size_t start() const { return start_; }
  // Whether record number i (counted from p) may be left undecoded.
  bool Skip(size_t i) const { return i < skip_.size() && skip_[i] != 0; }
  size_t records() const { return skip_.size(); }
  // Record i need not be decoded after all (it was composed ahead).
  void SetSkip(size_t i) {
    if (i < skip_.size()) skip_[i] = 1;
  }

 private:
  std::vector<uint8_t> skip_;
  size_t start_ = 0;
  // Per row (as the blocks count them) the covered columns: sorted,
  // disjoint runs [a, b).
  std::vector<std::vector<std::pair<int32_t, int32_t>>> covered_;
};

}  // namespace zqplayer
