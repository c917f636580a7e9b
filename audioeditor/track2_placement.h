#pragma once
// Where imported or recorded narration goes on Track 2 of a slide: the
// segment already in the way, and the room made for the new one: pushing
// later segments back (import) or cutting out what lies under it
// (recording).  The edits go through the window's operations, so each is
// recorded for undo.
#include <cstdint>

#include "audioeditor/CWaveTrack.h"
#include "audioeditor/history_host.h"

namespace audioeditor {

// The first segment of the slide that starts in [startPos, endPos) or
// covers startPos; -1 when none.
int16_t FindSegInRange(const CWaveTrack& track, int32_t row, int32_t startPos, int32_t endPos);

// Insert mode: pos moves behind a segment s that covers it, and the
// segments that would overlap the new [pos, pos + duration) are pushed
// back one after another.
void MakeRoomForInsert(const CWaveTrack& track, IHistoryHost& host, int32_t row, int32_t& pos, int32_t duration,
                       int16_t s);

// Overwrite mode: what lies in [startPos, startPos + duration) is split at
// the range's edges and removed.
void ClearRangeForOverwrite(const CWaveTrack& track, IHistoryHost& host, int32_t row, int32_t startPos,
                            int32_t duration, int16_t s);

}  // namespace audioeditor
