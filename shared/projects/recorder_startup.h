#pragma once
// The recorder's start-up, run once while its first start screen loads:
// the "-regpath" command line, one recorder per user, the add-in and hook
// guards, a project named on the command line, and the announcement under
// "tokens\Brivanta" with its heartbeat.
#include <functional>

#include "plat/msg/msg.h"

class frmNewProject;

namespace modStartup {

// Tries the hot-key hook for the window and releases it at once; True when
// it could be installed.  Null: the hook library's own entries, bound by
// name from libzqhook.so.
inline std::function<bool(plat::WindowId)> TryMessageHook;

// True when the start screen's load goes on; False when the program ends
// or a command-line project was opened instead.
bool RecorderStartup(frmNewProject& form);
// True when the command line names a project, now in MediaFile and
// MediaFolder; examined once per run.
bool GetCommandLineProject(frmNewProject& form);
// "touchtime" of "tokens\Brivanta" = the 31-bit tick count.
void WriteHeartbeat();
// Clears the "initializing" token when this process announced it.
void ResetInitializingToken();

}  // namespace modStartup
