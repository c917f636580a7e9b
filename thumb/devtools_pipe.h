#pragma once
// The browser as a child program that takes DevTools messages over a pipe:
// it reads commands on its descriptor 3 and writes replies and events on its
// descriptor 4, each message a JSON text ended by a NUL byte.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/proc/process.h"

namespace thumb {

// No message of the browser is larger: a screenshot of the largest browser
// size fits, a runaway reply does not eat the machine.
inline constexpr size_t kMaxMessageBytes = size_t{128} << 20;

class DevToolsPipe {
 public:
  DevToolsPipe() = default;
  ~DevToolsPipe() { Close(0); }
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Starts argv (which must ask for the pipe) hidden, without a shell.
  bool Start(const std::vector<std::string>& argv, std::string* error);
  bool Started() const { return toBrowser_ >= 0; }

  // False when the browser is gone or has not taken the message by then.
  bool Send(const std::string& message, uint64_t deadlineTick);

  enum class ReadResult { kMessage, kTimeout, kClosed, kTooLarge };
  // The next message, waiting until the tick given at most.
  ReadResult Read(uint64_t untilTick, std::string& message);

  // Closes the pipe, gives the browser graceMs to end by itself and then
  // ends it and what it started.
  void Close(uint32_t graceMs);

 private:
  plat::Process proc_;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string buffer_;
};

}  // namespace thumb
