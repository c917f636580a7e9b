#include "ticks.h"

#include <ctime>
#include <cerrno>

namespace plat {

uint64_t GetTickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

uint32_t GetTickCount31() { return GetTickCount() & 0x7FFFFFFFu; }

uint32_t TickDiff31(uint32_t now, uint32_t then) { return (now - then) & 0x7FFFFFFFu; }

void Sleep(uint32_t ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

}  // namespace plat
