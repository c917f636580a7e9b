#pragma once
// Checks a recording start runs before anything opens: where the project
// lies, and whether an editor works on a project right now.
#include <cstdint>
#include <ctime>
#include <string>

namespace modGlobal {

// False after a message when the folder lies on a network file system.
bool CheckProjectDrive(const std::string& path);
// True after a message when an editor's heartbeat is less than 10 s old.
bool IsEditorRunning();
// Stores the default folder of new projects (defaultProjectPath).
void SaveDefaultProjectPath(const std::string& path);
// The seconds from an editor heartbeat "YYYY-MM-DD HH:MM:SS" (local time) to
// now; false when the text does not parse.
bool HeartbeatAge(const std::string& text, std::time_t now, long& seconds);
// Whether the heartbeat text read at now (wall clock) and tick (monotonic
// ms) counts as an editor at work: 0 to 9 s old, and the same text not seen
// for 10 s of ticks or more.
bool HeartbeatCountsAsRunning(const std::string& text, std::time_t now, uint32_t tick);

}  // namespace modGlobal
