#pragma once
// Recovery of what an interrupted recording left in "<media>._tmp/".
//
// RecoverRecordingPieces (mediaPath) brings every temporary piece
// "TMP*.zq" found there into the media file, oldest first:
// - a finished piece is merged as the writer merges kept pieces;
// - an unfinished piece (its header was never written because the
//   recording was killed) is first finished in place: its records are kept
//   up to the end of the last complete sound record, its index is rebuilt
//   from its key frames and its header, delimiter and duration are written;
// - a piece that cannot be recovered, or that the media file already holds,
//   is moved to "<media>._tmp/damaged/"; nothing is deleted unread.
// A media file that is itself an unfinished first piece is finished in place
// the same way (or moved to the damaged folder when nothing of it is left).
// The recorder calls it before a recording starts on a target; the editors
// call it when they recover an interrupted recording.  Any thread, while no
// recording writes to that target.
#include <cstdint>
#include <string>

#include "plat/base/export.h"

extern "C" {
// The number of pieces brought into the media file, or -1 for a bad path.
BRV_EXPORT int32_t RecoverRecordingPieces(const char* mediaPath);
}

namespace zq {

// Finishes an unfinished piece in place; its records will land at offset
// landsAt of the target (4096 for a piece that is the target itself).
// False when it holds no complete key frame and sound record, or cannot be
// written.
bool FinishUnfinishedPiece(const std::string& path, uint64_t landsAt);

inline constexpr char kDamagedFolder[] = "damaged";

}  // namespace zq
