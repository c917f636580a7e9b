#include "resident_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

int64_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long size = 0, resident = 0;
  const bool ok = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
  std::fclose(f);
  return ok ? resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE)) : -1;
}

int64_t PeakResidentBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

bool LimitAddressSpace(uint64_t bytes) {
  rlimit r{bytes, bytes};
  return ::setrlimit(RLIMIT_AS, &r) == 0;
}

}  // namespace testsupport
