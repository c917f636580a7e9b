#pragma once
// Child processes started from an argument vector (never through a shell),
// polled or waited for without blocking the caller's event loop.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kStillActive = 259;  // exit code reported while running

struct StartOptions {
  // No terminal input and no output on ours: the child runs unseen.
  bool hidden = false;
  std::string workDir;  // empty: the caller's current folder
};

// A descriptor the child gets besides its standard ones: the parent's
// descriptor appears in the child under the given number (a pipe to a
// program that talks over descriptors 3 and 4, for one).
struct PassFd {
  int child;
  int parent;
};

class Process {
 public:
  Process() = default;
  ~Process();  // leaves a running child alone; reaps one that has ended
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // argv[0] is the program: a path, or a name looked up in PATH.  False
  // when it cannot be started; Error() then says why.
  bool Start(const std::vector<std::string>& argv, const StartOptions& opts = {});
  bool Start(const std::vector<std::string>& argv, const StartOptions& opts, const std::vector<PassFd>& passFds);
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& Error() const { return error_; }

  bool IsRunning();
  // kStillActive while running; the exit status, or 128 + signal number.
  uint32_t ExitCode();
  // True when the child ended within timeoutMs (0xFFFFFFFF: no limit).
  bool Wait(uint32_t timeoutMs);
  // Ends the child and everything it started (its process group) at once.
  bool Terminate();
  // Lets the child run on unwatched; it is reaped in the background when it
  // ends.  This object is empty afterwards.
  void Detach();

 private:
  bool Reap(bool block);
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string error_;
};

// Splits a command line the way the suite's callers quote it: blanks
// separate arguments, double quotes group (a path with blanks stays one
// argument), \" is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// True for the targets the desktop may open: http, https and file URLs and
// existing local files or folders.
bool IsOpenableTarget(const std::string& target);

// Opens a URL or file with the desktop's default handler (xdg-open, one
// argument).  Other schemes are refused.  With wait, returns after the
// opener has ended.
bool ShellOpen(const std::string& target, bool wait = false, std::string* error = nullptr);

}  // namespace plat
