#pragma once
// Debugger output: printf-style lines, discarded unless a trace file is set.
#include "plat/base/export.h"
#include <cstdarg>
#include <string_view>

namespace plat {

// Lines go to this file (appended) from now on; "" discards them again.
BRV_EXPORT void SetTraceFile(std::string_view path);
BRV_EXPORT bool TraceEnabled();

// Writes one line "[source] text" when a trace file is set.
BRV_EXPORT void DebugOutput(const char* source, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
BRV_EXPORT void DebugOutputV(const char* source, const char* fmt, va_list args);

}  // namespace plat

// Defines a library's own trace routine: BRV_DEFINE_TRACE(zqTrace, "zqLib")
// gives `void zqTrace(const char* fmt, ...)`.
#define BRV_DEFINE_TRACE(fn, source)                                  \
  void fn(const char* fmt, ...) {                                     \
    if (!::plat::TraceEnabled()) return;                              \
    va_list args_;                                                    \
    va_start(args_, fmt);                                             \
    ::plat::DebugOutputV(source, fmt, args_);                         \
    va_end(args_);                                                    \
  }
#define BRV_DECLARE_TRACE(fn) void fn(const char* fmt, ...) __attribute__((format(printf, 1, 2)))
