#pragma once
// The one catch of an export or a thread body: an exception (a failed
// allocation, a library's error) becomes the caller's failure value and a
// trace line instead of leaving the library or ending the process.
#include <exception>
#include <utility>

#include "core/core_trace.h"

namespace zqcore {

template <typename R, typename Body>
R NoThrow(const char* where, R failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    TraceMessage("%s: %s", where, e.what());
  } catch (...) {
    TraceMessage("%s: unknown exception", where);
  }
  return failure;
}

template <typename Body>
void NoThrowVoid(const char* where, Body&& body) noexcept {
  NoThrow(where, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace zqcore
