#pragma once
// Running the ffmpeg program for the Windows Media files: started from an
// argument vector with its input and output given, waited for, or read to
// its end.
#include "plat/base/export.h"
#include <sys/types.h>

#include <cstddef>

#include <string>
#include <vector>

namespace plat::wmedia {

// Starts argv with stdin from inFd (-1: /dev/null) and stdout to outFd (-1:
// /dev/null); stderr goes to /dev/null; a second input thirdFd, unless -1,
// is its fd 3 (ffmpeg's "pipe:3").  -1 when it cannot be started.
BRV_EXPORT pid_t SpawnProgram(const std::vector<std::string>& argv, int inFd = -1, int outFd = -1, int thirdFd = -1);
// Writes all n bytes to a program's input; false (and no SIGPIPE) when the
// program has gone away.
BRV_EXPORT bool WriteToProgram(int fd, const void* data, size_t n);
// The exit status, or 128 + the signal number; -1 when it cannot be waited for.
BRV_EXPORT int WaitForProgram(pid_t pid);
// Runs argv to its end and collects its output (at most maxBytes; more, or
// a run longer than timeoutMs unless it is negative, ends it).  False
// unless it ended with 0.
BRV_EXPORT bool ReadProgramOutput(const std::vector<std::string>& argv, std::string& out, size_t maxBytes = 1 << 20,
                       int timeoutMs = 20000);

}  // namespace plat::wmedia
