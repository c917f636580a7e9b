#include "player/seek_plan.h"

#include <algorithm>
#include <cstring>

#include "core/format/block_decoder.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"

namespace zqplayer {
namespace {

struct FrameRef {
  size_t record;
  ScreenBlock block;
};

// The kinds a seek decodes: JPEG only with its component; raw and JPEG XR
// (whose component may be missing) never.
uint32_t SeekKinds(bool jpegUsable) {
  uint32_t kinds = zq::KindBit(ZQ_COMPRESS_ZLIB) | zq::KindBit(ZQ_COMPRESS_LZMA) | zq::kPredictedKinds;
  if (jpegUsable) kinds |= zq::KindBit(ZQ_COMPRESS_JPEG);
  return kinds;
}

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// Whether the runs cover the columns [a, b).
bool Covers(const Runs& r, int32_t a, int32_t b) {
  auto it = std::upper_bound(r.begin(), r.end(), a,
                             [](int32_t v, const std::pair<int32_t, int32_t>& x) { return v < x.first; });
  if (it == r.begin()) return false;
  --it;
  return it->second >= b;
}

// Adds the columns [a, b) to the runs; the columns newly covered.
size_t Cover(Runs& r, int32_t a, int32_t b) {
  auto lo = std::lower_bound(r.begin(), r.end(), a,
                             [](const std::pair<int32_t, int32_t>& x, int32_t v) { return x.second < v; });
  auto hi = lo;
  int32_t na = a, nb = b;
  size_t had = 0;
  for (; hi != r.end() && hi->first <= b; ++hi) {
    had += static_cast<size_t>(std::max(0, std::min(hi->second, b) - std::max(hi->first, a)));
    na = std::min(na, hi->first);
    nb = std::max(nb, hi->second);
  }
  lo = r.erase(lo, hi);
  r.insert(lo, {na, nb});
  return static_cast<size_t>(b - a) - had;
}

}  // namespace

void SeekPlan::Make(const uint8_t* p, size_t n, int32_t seekTime, int32_t w, int32_t h, bool jpegUsable,
                    const std::vector<size_t>& starts) {
  skip_.clear();
  start_ = 0;
  std::vector<FrameRef> frames;
  size_t record = 0;
  zq::RecordReader records(p, n);
  for (zq::RecordInfo info; records.Next(info); ++record) {
    const uint8_t tag = info.tag;
    if ((tag == AUDIO || tag == AUDIO_MEND) && int64_t{static_cast<uint32_t>(info.timeMs)} >= seekTime) break;
    if (tag == FRAME) {
      FrameRef f;
      f.record = record;
      std::memcpy(&f.block, records.payload(), sizeof f.block);
      frames.push_back(f);
    }
  }
  skip_.assign(record, 0);
  for (const size_t st : starts)
    if (st <= record) start_ = st;
  if (start_ > 0) {
    // Everything before the snapshot is in it.
    const auto first = std::find_if(frames.begin(), frames.end(), [&](const FrameRef& f) { return f.record >= start_; });
    for (auto it = frames.begin(); it != first; ++it) skip_[it->record] = 1;
    frames.erase(frames.begin(), first);
  }
  if (frames.size() < 2 || w <= 0 || h <= 0) return;
  // Each row's covered columns as runs: a block costs its rows, not its
  // pixels.
  if (covered_.size() < static_cast<size_t>(h)) covered_.resize(static_cast<size_t>(h));
  for (int32_t r = 0; r < h; ++r) covered_[static_cast<size_t>(r)].clear();
  const size_t all = static_cast<size_t>(w) * h;
  size_t coveredCount = 0;
  for (size_t k = frames.size(); k-- > 0;) {
    const ScreenBlock& b = frames[k].block;
    const int32_t bw = zq::BlockWidth(b), bh = zq::BlockHeight(b);
    // Blocks the decoder refuses change nothing either way.
    if (bw <= 0 || bh <= 0 || b.right >= w || b.bottom >= h) continue;
    const bool predicted = (zq::kPredictedKinds & zq::KindBit(b.compressionKind)) != 0;
    if (coveredCount == all) {
      if (!predicted) skip_[frames[k].record] = 1;
      continue;
    }
    bool whollyCovered = true;
    for (int32_t r = 0; r < bh && whollyCovered; ++r)
      whollyCovered = Covers(covered_[static_cast<size_t>(b.top + r)], b.left, b.left + bw);
    if (whollyCovered) {
      if (!predicted) skip_[frames[k].record] = 1;
      continue;
    }
    // An added block shows what lies beneath it; a block that may not
    // decode leaves it showing.
    if (b.combineMode == zq::kCombineAdd || !(SeekKinds(jpegUsable) & zq::KindBit(b.compressionKind))) continue;
    for (int32_t r = 0; r < bh; ++r)
      coveredCount += Cover(covered_[static_cast<size_t>(b.top + r)], b.left, b.left + bw);
  }
}

}  // namespace zqplayer
