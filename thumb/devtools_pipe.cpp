#include "thumb/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plat/base/ticks.h"

namespace thumb {
namespace {

int RemainingMs(uint64_t untilTick) {
  const uint64_t now = plat::GetTickCount64();
  if (now >= untilTick) return 0;
  const uint64_t left = untilTick - now;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool DevToolsPipe::Start(const std::vector<std::string>& argv, std::string* error) {
  int commands[2], replies[2];
  if (::pipe2(commands, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (::pipe2(replies, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(commands[0]);
    ::close(commands[1]);
    return false;
  }
  const bool started = proc_.Start(argv, plat::StartOptions{.hidden = true, .workDir = ""},
                                   {{3, commands[0]}, {4, replies[1]}});
  ::close(commands[0]);
  ::close(replies[1]);
  if (!started) {
    if (error) *error = proc_.Error();
    ::close(commands[1]);
    ::close(replies[0]);
    return false;
  }
  toBrowser_ = commands[1];
  fromBrowser_ = replies[0];
  // Never block on a browser that stops reading: waits go through poll.
  ::fcntl(toBrowser_, F_SETFL, ::fcntl(toBrowser_, F_GETFL) | O_NONBLOCK);
  ::fcntl(fromBrowser_, F_SETFL, ::fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
  buffer_.clear();
  return true;
}

bool DevToolsPipe::Send(const std::string& message, uint64_t deadlineTick) {
  if (toBrowser_ < 0) return false;
  std::string data = message;
  data += '\0';
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(toBrowser_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    pollfd p{toBrowser_, POLLOUT, 0};
    const int wait = RemainingMs(deadlineTick);
    if (wait == 0 || ::poll(&p, 1, wait) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
  }
  return true;
}

DevToolsPipe::ReadResult DevToolsPipe::Read(uint64_t untilTick, std::string& message) {
  for (;;) {
    const size_t end = buffer_.find('\0');
    if (end != std::string::npos) {
      message.assign(buffer_, 0, end);
      buffer_.erase(0, end + 1);
      return ReadResult::kMessage;
    }
    if (buffer_.size() > kMaxMessageBytes) return ReadResult::kTooLarge;
    if (fromBrowser_ < 0) return ReadResult::kClosed;
    char chunk[1 << 16];
    const ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      CloseFd(fromBrowser_);
      return ReadResult::kClosed;
    }
    if (errno == EINTR) continue;
    pollfd p{fromBrowser_, POLLIN, 0};
    const int wait = RemainingMs(untilTick);
    if (wait == 0) return ReadResult::kTimeout;
    const int ready = ::poll(&p, 1, wait);
    // A signal: back to the caller, who looks at why.
    if (ready < 0 && errno == EINTR) return ReadResult::kTimeout;
    if (ready == 0 && RemainingMs(untilTick) == 0) return ReadResult::kTimeout;
  }
}

void DevToolsPipe::Close(uint32_t graceMs) {
  // A closed command pipe ends the browser by itself.
  CloseFd(toBrowser_);
  CloseFd(fromBrowser_);
  if (proc_.Started() && proc_.IsRunning() && !proc_.Wait(graceMs)) proc_.Terminate();
  buffer_.clear();
}

}  // namespace thumb
