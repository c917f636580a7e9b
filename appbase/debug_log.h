#pragma once
// Failure reports of long procedures and the project's small log err_log.txt.
#include <string_view>

namespace modDebug {

// Set by the first log write of a run.
inline bool ErrLogStarted = false;

// Description + ": " + DebugStep titled ProcName; Description alone when
// ProcName is empty.
void ShowDebugMsg(std::string_view description, std::string_view procName);
// Appends one line to ProjectFolder/err_log.txt (nothing without a project
// folder).  The first write of a run keeps the last 32768 characters of
// earlier runs and adds a header line.  Never fails the caller.
void AppendErrLog(std::string_view line);

}  // namespace modDebug
