#pragma once
// Checks a recording start runs before anything opens: where the project
// lies, and whether an editor works on a project right now.
#include <ctime>
#include <string>

namespace modGlobal {

// False after a message when the folder lies on a network file system.
bool CheckProjectDrive(const std::string& path);
// True after a message when an editor's heartbeat is less than 10 s old.
bool IsEditorRunning();
// The seconds from an editor heartbeat "YYYY-MM-DD HH:MM:SS" (local time) to
// now; false when the text does not parse.
bool HeartbeatAge(const std::string& text, std::time_t now, long& seconds);

}  // namespace modGlobal
