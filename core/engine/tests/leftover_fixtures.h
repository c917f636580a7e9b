#pragma once
// Media files and temporary pieces made by the real writer from the
// synthetic recording: finished targets, and pieces left as a killed
// recording leaves them (records on disk, header never written).
#include <cstdint>
#include <string>

namespace enginetest {

// A finished recording of durationMs at `media` (a new file, or continuing
// the one there).
void RecordFinished(const std::string& media, int32_t durationMs);

// Records feedMs into `media`'s writer as the recording loop does, hands the
// records to the file and stops without closing: the state after a kill.
// Continuing an existing target this leaves "<media>._tmp/TMP0001.zq";
// without a target the target itself is the unfinished piece.
// Returns the duration the file's sound records reach (ats).
int32_t RecordKilled(const std::string& media, int32_t feedMs);

}  // namespace enginetest
