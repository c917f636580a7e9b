#pragma once
// The project format library's (libMorlet.so) exports: the export tool's
// downgrade and the format converter's upgrades share the convert poll and
// stop.  The first three entries keep their order (tests fill them in order).
// The one table every program shares (see library_table.h).
#include <cstdint>

namespace bindings {

inline constexpr const char* kMorletLibrary = "libMorlet.so";

struct MorletLibrary {
  int32_t (*Q8DowngradeQ7)(const char* source, const char* destination) = nullptr;
  int32_t (*GetConvertTime)() = nullptr;
  int32_t (*StopConvert)() = nullptr;
  int32_t (*GetZqLength)(const char* path) = nullptr;
  int32_t (*B5Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*B6Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*Q7Upgrade)(const char* source, const char* destination) = nullptr;
  int32_t (*GetB5FileHeaderDim)(const char* path, int32_t* width, int32_t* height) = nullptr;
};

const MorletLibrary& MorletLib();
void OverrideMorletLib(const MorletLibrary* table);

}  // namespace bindings
