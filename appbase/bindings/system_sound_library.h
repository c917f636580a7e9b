#pragma once
// The system-sound component's (libDunwick.so) query whether the system sound
// can be recorded: the one table every program shares (see library_table.h).
#include <cstdint>

namespace bindings {

inline constexpr const char* kSystemSoundLibrary = "libDunwick.so";

struct SystemSoundLibrary {
  int32_t (*CanRecordSystemAudio)() = nullptr;
};

const SystemSoundLibrary& SystemSoundLib();
void OverrideSystemSoundLib(const SystemSoundLibrary* table);

}  // namespace bindings
