#pragma once
// The index space the two tracks share: Track 1 even (2 x row for a slide's
// own audio, above 2 x rows for what it gains later), Track 2 odd.  An
// index above 32767 cannot be formed: the answer is empty then and the
// operation that asked reports the overflow.
#include <cstdint>
#include <optional>
#include <utility>

namespace audioeditor {

std::optional<int16_t> InitialSegIndex(int32_t row);
// The next index Track 2 gives out: 1 first, then its highest so far + 2.
std::optional<int16_t> NextTrack2SegIndex(int16_t maxSegIndex);
// The two pieces of a split on the given track (0 or 1): left, right.
std::optional<std::pair<int16_t, int16_t>> SplitSegIndexes(int16_t trackIndex, int16_t maxSegIndex, int32_t rows);

}  // namespace audioeditor
