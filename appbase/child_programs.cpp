#include "appbase/child_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "plat/base/debug_out.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"

namespace basSendData {

namespace {
bool notStarted_ = false;
}  // namespace

bool RunHiddenWait(const std::string& CommandLine) { return RunHiddenWaitArgs(plat::SplitCommandLine(CommandLine)); }

bool RunHiddenWaitArgs(const std::vector<std::string>& argv) {
  RunHiddenWaitBounded(argv, 0);
  return !RunHiddenCancelled && !notStarted_;
}

std::optional<uint32_t> RunHiddenWaitBounded(const std::vector<std::string>& argv, uint64_t boundMs,
                                             const std::string& workDir) {
  RunHiddenCancelled = false;
  notStarted_ = false;
  plat::Process p;
  if (!p.Start(argv, plat::StartOptions{true, workDir})) {
    // Not started is a failure, never "ended by itself".
    plat::DebugOutput("RunHiddenWait", "%s\n", p.Error().c_str());
    notStarted_ = true;
    return std::nullopt;
  }
  const uint64_t end = plat::GetTickCount64() + boundMs;
  bool timedOut = false;
  for (;;) {
    if (!timedOut && boundMs > 0 && plat::GetTickCount64() > end) timedOut = true;
    if (RunHiddenCancelled || timedOut) p.Terminate();
    p.Wait(100);
    const uint32_t code = p.ExitCode();
    ui::DoEvents();
    if (code != plat::kStillActive) {
      if (RunHiddenCancelled || timedOut) return std::nullopt;
      return code;
    }
  }
}

void CancelRunHidden() { RunHiddenCancelled = true; }

}  // namespace basSendData

namespace modExec {

namespace {

bool IsElf(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  const bool elf = ::read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic) &&
                   std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  ::close(fd);
  return elf;
}

bool InProgramFolder(const std::string& file) {
  char* folder = ::realpath(plat::ProgramFolder().c_str(), nullptr);
  char* real = ::realpath(file.c_str(), nullptr);
  const bool inside = folder && real && plat::FolderOf(real) == folder;
  std::free(folder);
  std::free(real);
  return inside;
}

// The execute bit says nothing on FAT or NTFS media, where every file has
// it: only a native program, or one of the suite's own beside this one, is
// run; a script or document elsewhere goes to its handler.
bool IsProgram(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(file.c_str(), X_OK) != 0) return false;
  return IsElf(file) || InProgramFolder(file);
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
