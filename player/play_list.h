#pragma once
// Play lists: frame segments map an edited timeline onto the source media,
// audio segments say where each stretch's sound comes from and how loud.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/base/export.h"

namespace zqplayer {

#pragma pack(push, 1)
struct FrameSegRecord {
  int32_t pos, posEnd, srcPos, srcPosEnd, slideStart;
};
struct AudioSegRecord {
  int32_t pos, posEnd, fileIndex, srcPos, srcPosEnd, volPercent;
};
// A stretch of a series file on the second build's timeline: the file's
// [srcPos, srcPos + len) plays at [pos, pos + len).
struct BvSegRecord {
  int32_t pos, srcPos, len, fileIndex, reserved;
};
#pragma pack(pop)
static_assert(sizeof(BvSegRecord) == 20);
static_assert(sizeof(FrameSegRecord) == 20);
static_assert(sizeof(AudioSegRecord) == 24);

enum class SegKind { Moving, Frozen, CutMarker };
inline SegKind KindOf(const FrameSegRecord& s) {
  if (s.posEnd == s.pos + 1) return SegKind::CutMarker;
  if (s.srcPos == s.srcPosEnd) return SegKind::Frozen;
  return SegKind::Moving;
}

struct PlayListSet {
  std::vector<std::string> sources;  // 0 the media itself, then audio-track files
  std::vector<AudioSegRecord> audio;
  std::vector<FrameSegRecord> frames;

  bool Active() const { return !sources.empty() && frames.size() >= 2; }
  int32_t Duration() const { return frames.empty() ? 0 : frames.back().posEnd; }
  int32_t TimelineToSource(int32_t t) const;
  int32_t SourceToTimeline(int32_t s) const;
  // Index of the first frame segment with srcPos <= s < srcPosEnd, or -1.
  int32_t SegmentOfSource(int32_t s) const;
  // Index of the frame segment with pos <= t < posEnd, or -1.
  int32_t SegmentOfTimeline(int32_t t) const;
  // The first audio segment with pos <= t < posEnd, or null.
  const AudioSegRecord* AudioAt(int32_t t) const;
};

struct BvPlayList {
  std::vector<std::string> files;
  std::vector<BvSegRecord> segs;

  bool Empty() const { return files.empty(); }
  // The end of the last segment, 0 without segments.
  int32_t End() const;
  // The first segment with pos <= t < pos + len, or -1.
  int32_t SegmentAt(int32_t t) const;
};

// The sources text split at '?' (empty parts skipped); every part is kept,
// whatever count the caller passed, and each is cut to 255 characters.
BRV_EXPORT std::vector<std::string> SplitSources(const std::string& text);

// Scales 16-bit samples by volume percent, clamped as the editors expect;
// negative volumes count as 0.
BRV_EXPORT void ScaleSamples(int16_t* samples, size_t count, int32_t volPercent);

}  // namespace zqplayer
