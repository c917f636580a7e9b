#include "audioeditor/seg_indexes.h"

namespace audioeditor {
namespace {

std::optional<int16_t> Index(int64_t v) {
  if (v < 0 || v > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(v);
}

}  // namespace

std::optional<int16_t> InitialSegIndex(int32_t row) { return Index(int64_t{2} * row); }

std::optional<int16_t> NextTrack2SegIndex(int16_t maxSegIndex) {
  return maxSegIndex == 0 ? Index(1) : Index(int64_t{maxSegIndex} + 2);
}

std::optional<std::pair<int16_t, int16_t>> SplitSegIndexes(int16_t trackIndex, int16_t maxSegIndex, int32_t rows) {
  const int64_t base = int64_t{2} * rows;
  const int64_t left = trackIndex == 0 && maxSegIndex <= base ? base + 2 : int64_t{maxSegIndex} + 2;
  // The right piece follows the left one, which is then the track's highest.
  const auto l = Index(left), r = Index(left + 2);
  if (!l || !r) return std::nullopt;
  return std::pair{*l, *r};
}

}  // namespace audioeditor
