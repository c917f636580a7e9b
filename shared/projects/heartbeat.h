#pragma once
// The editors' heartbeat "touchTime": the recorder refuses to record while
// an editor wrote it less than 10 s ago.
#include <ctime>
#include <string>

namespace modEditorHeartbeat {

// Local time as "YYYY-MM-DD HH:MM:SS", the form every program reads.
std::string HeartbeatText(std::time_t t);
void WriteHeartbeat(std::time_t t);
// Written once more at closing, 10 s back, so the recorder sees the editor
// gone at once.
void AgeHeartbeat();

}  // namespace modEditorHeartbeat
