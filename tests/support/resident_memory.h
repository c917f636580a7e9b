#pragma once
// How much of this process is in memory, for tests that prove a hostile
// input does not make a program balloon.
#include <cstdint>

namespace testsupport {

// Resident bytes of this process now (from /proc/self/statm), -1 unknown.
int64_t ResidentBytes();

// The most this process has had resident since it started (VmHWM), -1
// unknown: catches a balloon that was freed again before a test looked.
int64_t PeakResidentBytes();

// Caps this process's address space (setrlimit RLIMIT_AS); for child
// routines, so that an allocation sized from a hostile file fails instead
// of paging the machine.  False when the limit could not be set.
bool LimitAddressSpace(uint64_t bytes);

}  // namespace testsupport
