#include "win_version.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<int> g_override{0};
}

int WinVersion() {
  int v = g_override.load(std::memory_order_relaxed);
  return v ? v : kWinVersion;
}

void OverrideWinVersion(int version) { g_override.store(version, std::memory_order_relaxed); }

}  // namespace plat
