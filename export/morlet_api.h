#pragma once
// The project format library's entries, bound by name from libMorlet.so on
// first use.  An entry that cannot be bound stays null: the dialog reports
// the library missing.
#include <cstdint>

namespace zqexport {

struct MorletApi {
  int32_t (*Q8DowngradeQ7)(const char* source, const char* destination) = nullptr;
  int32_t (*GetConvertTime)() = nullptr;
  int32_t (*StopConvert)() = nullptr;
};

inline constexpr const char* kMorletLibrary = "libMorlet.so";

const MorletApi& Morlet();
// Replaces the bound table (nullptr: the library's own again).  For tests.
void OverrideMorlet(const MorletApi* api);

}  // namespace zqexport
