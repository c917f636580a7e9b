#pragma once
// The project format library's upgrade entries, bound by name from
// libMorlet.so on first use.  An entry that cannot be bound stays null.
#include <cstdint>

namespace fmtcvt {

struct MorletUpgradeApi {
  int32_t (*GetZqLength)(const char* path) = nullptr;
  int32_t (*B5Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*B6Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*Q7Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*GetConvertTime)() = nullptr;
  int32_t (*StopConvert)() = nullptr;
  int32_t (*GetB5FileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
};

inline constexpr const char* kMorletLibrary = "libMorlet.so";

const MorletUpgradeApi& Morlet();
// Replaces the bound table (nullptr: the library's again), for tests.
void OverrideMorlet(const MorletUpgradeApi* api);

}  // namespace fmtcvt
