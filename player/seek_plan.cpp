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
  covered_.assign(static_cast<size_t>(w) * h, 0);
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
      whollyCovered = std::memchr(covered_.data() + static_cast<size_t>(b.top + r) * w + b.left, 0,
                                  static_cast<size_t>(bw)) == nullptr;
    if (whollyCovered) {
      if (!predicted) skip_[frames[k].record] = 1;
      continue;
    }
    // An added block shows what lies beneath it; a block that may not
    // decode leaves it showing.
    if (b.combineMode == zq::kCombineAdd || !(SeekKinds(jpegUsable) & zq::KindBit(b.compressionKind))) continue;
    for (int32_t r = 0; r < bh; ++r) {
      uint8_t* row = covered_.data() + static_cast<size_t>(b.top + r) * w + b.left;
      coveredCount += static_cast<size_t>(bw) - static_cast<size_t>(std::count(row, row + bw, uint8_t{1}));
      std::memset(row, 1, static_cast<size_t>(bw));
    }
  }
}

}  // namespace zqplayer
