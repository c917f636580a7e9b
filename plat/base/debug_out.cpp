#include "debug_out.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace plat {
namespace {
std::mutex g_mutex;
std::FILE* g_file = nullptr;
bool g_enabled = false;
}  // namespace

void SetTraceFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = path.empty() ? nullptr : std::fopen(std::string(path).c_str(), "a");
  g_enabled = g_file != nullptr;
}

bool TraceEnabled() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_enabled;
}

void DebugOutputV(const char* source, const char* fmt, va_list args) {
  char line[2048];
  std::vsnprintf(line, sizeof line, fmt, args);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_file) return;
  std::fprintf(g_file, "[%s] %s\n", source ? source : "", line);
  std::fflush(g_file);
}

void DebugOutput(const char* source, const char* fmt, ...) {
  if (!TraceEnabled()) return;
  va_list args;
  va_start(args, fmt);
  DebugOutputV(source, fmt, args);
  va_end(args);
}

}  // namespace plat
