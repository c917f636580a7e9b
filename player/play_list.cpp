#include "player/play_list.h"

#include <algorithm>
#include <cstdint>

namespace zqplayer {

int32_t PlayListSet::TimelineToSource(int32_t t) const {
  for (const auto& s : frames) {
    if (s.pos <= t && t < s.posEnd) {
      switch (KindOf(s)) {
        case SegKind::Frozen: return s.srcPos;
        case SegKind::CutMarker: return s.srcPosEnd - 1;
        case SegKind::Moving: return s.srcPos + (t - s.pos);
      }
    }
  }
  return frames.empty() ? t : frames.back().srcPosEnd;
}

int32_t PlayListSet::SourceToTimeline(int32_t src) const {
  for (const auto& s : frames) {
    if (s.srcPosEnd > src) return KindOf(s) == SegKind::CutMarker ? s.pos : s.pos + (src - s.srcPos);
  }
  return frames.empty() ? src : frames.back().posEnd;
}

int32_t PlayListSet::SegmentOfSource(int32_t src) const {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].srcPos <= src && src < frames[i].srcPosEnd) return static_cast<int32_t>(i);
  return -1;
}

int32_t PlayListSet::SegmentOfTimeline(int32_t t) const {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].pos <= t && t < frames[i].posEnd) return static_cast<int32_t>(i);
  return -1;
}

const AudioSegRecord* PlayListSet::AudioAt(int32_t t) const {
  for (const auto& a : audio)
    if (a.pos <= t && t < a.posEnd) return &a;
  return nullptr;
}

std::vector<std::string> SplitSources(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t q = text.find('?', start);
    if (q == std::string::npos) q = text.size();
    if (q > start) out.push_back(text.substr(start, std::min<size_t>(q - start, 255)));
    start = q + 1;
  }
  return out;
}

void ScaleSamples(int16_t* samples, size_t count, int32_t vol) {
  if (vol == 100) return;
  if (vol <= 0) {
    for (size_t i = 0; i < count; ++i) samples[i] = 0;
    return;
  }
  const int32_t limit = 3276700 / vol;
  for (size_t i = 0; i < count; ++i) {
    const int32_t c = samples[i];
    if (c >= limit) samples[i] = 32767;
    else if (c <= -limit) samples[i] = -32767;
    else samples[i] = static_cast<int16_t>(c * vol / 100);
  }
}

int32_t BvPlayList::End() const {
  if (segs.empty()) return 0;
  const int64_t e = int64_t{segs.back().pos} + segs.back().len;
  return static_cast<int32_t>(std::clamp<int64_t>(e, 0, INT32_MAX));
}

int32_t BvPlayList::SegmentAt(int32_t t) const {
  for (size_t i = 0; i < segs.size(); ++i)
    if (segs[i].pos <= t && int64_t{t} < int64_t{segs[i].pos} + segs[i].len) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace zqplayer
