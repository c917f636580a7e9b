#pragma once
// Starting other programs from the UI thread and waiting for them while the
// user interface keeps running.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace basSendData {

inline bool RunHiddenCancelled = false;

// Starts the command line hidden and waits, letting window messages run
// every 100 ms.  True when the program ended by itself; False when it was
// cancelled (CancelRunHidden) or could not be started at all.
bool RunHiddenWait(const std::string& CommandLine);
// The same with the arguments already separated (no quoting to get wrong).
bool RunHiddenWaitArgs(const std::vector<std::string>& argv);
// With a bound and a working folder: the exit code when the program ended
// by itself within boundMs (0: no bound), else nothing (not started,
// cancelled, or ended at the bound).
std::optional<uint32_t> RunHiddenWaitBounded(const std::vector<std::string>& argv, uint64_t boundMs,
                                             const std::string& workDir = "");
// From a handler that runs during the wait: the child is ended at the next
// round.
void CancelRunHidden();

}  // namespace basSendData

namespace modExec {

// The most recently found top-level window of the program frmExecCmd
// started (0: none yet).
inline uint32_t ExecWindow = 0;

// Window-enumeration callback: when hWnd belongs to ProcessId, ExecWindow
// becomes hWnd.  Always non-zero, so the last matching window wins.
int32_t EnumWindowsProc(uint32_t hWnd, int32_t ProcessId);

// Starts a program (with Parameters split like a command line) or opens a
// document or URL with the desktop's handler; with bWait, returns after it
// has ended.  Non-zero when it was started.
int32_t ShellExecWait(const std::string& File, const std::string& Parameters, bool bWait);

}  // namespace modExec
