#include "appbase/child_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "plat/base/debug_out.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"

namespace basSendData {

bool RunHiddenWait(const std::string& CommandLine) { return RunHiddenWaitArgs(plat::SplitCommandLine(CommandLine)); }

bool RunHiddenWaitArgs(const std::vector<std::string>& argv) {
  RunHiddenCancelled = false;
  plat::Process p;
  if (!p.Start(argv, plat::StartOptions{true, {}})) {
    // Not started is a failure, never "ended by itself".
    plat::DebugOutput("RunHiddenWait", "%s\n", p.Error().c_str());
    return false;
  }
  for (;;) {
    if (RunHiddenCancelled) p.Terminate();
    p.Wait(100);
    const bool ended = p.ExitCode() != plat::kStillActive;
    ui::DoEvents();
    if (ended) break;
  }
  return !RunHiddenCancelled;
}

void CancelRunHidden() { RunHiddenCancelled = true; }

}  // namespace basSendData

namespace modExec {

namespace {

bool IsProgram(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

int32_t EnumWindowsProc(uint32_t hWnd, int32_t ProcessId) {
  if (ui::WindowProcess(hWnd) == ProcessId) ExecWindow = hWnd;
  return 1;
}

int32_t ShellExecWait(const std::string& File, const std::string& Parameters, bool bWait) {
  if (!IsProgram(File)) {
    // A document or URL: its handler, with the target as one argument.
    std::string error;
    if (plat::ShellOpen(File, bWait, &error)) return 1;
    plat::DebugOutput("ShellExecWait", "%s\n", error.c_str());
    return 0;
  }
  std::vector<std::string> argv{File};
  for (std::string& a : plat::SplitCommandLine(Parameters)) argv.push_back(std::move(a));
  plat::Process p;
  if (!p.Start(argv, plat::StartOptions{true, {}})) {
    plat::DebugOutput("ShellExecWait", "%s\n", p.Error().c_str());
    return 0;
  }
  if (bWait)
    p.Wait(0xFFFFFFFFu);
  else
    p.Detach();
  return 1;
}

}  // namespace modExec
