#include "recording/area/resolution_guard.h"

#include <string>

#include "appbase/display_modes.h"
#include "plat/settings/settings_store.h"
#include "recording/area/area_geometry.h"

namespace area {

namespace {
constexpr const char* kSection = "configure";
constexpr const char* kKey = "resChangedFrom";
}  // namespace

void MarkResolutionChanged(int32_t startWidth, int32_t startHeight) {
  int32_t w = 0, h = 0;
  if (ChangedResolution(w, h)) return;
  plat::SettingsStore::Write(kSection, kKey, std::to_string(startWidth) + "x" + std::to_string(startHeight));
}

bool ChangedResolution(int32_t& width, int32_t& height) {
  const std::string v = plat::SettingsStore::Read(kSection, kKey, "");
  const size_t x = v.find('x');
  if (x == std::string::npos) return false;
  const auto w = ParseBoxValue(std::string_view(v).substr(0, x)), h = ParseBoxValue(std::string_view(v).substr(x + 1));
  // The mark is outside input: only a plausible mode is set again.
  if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384) {
    plat::SettingsStore::Remove(kSection, kKey);
    return false;
  }
  width = *w;
  height = *h;
  return true;
}

bool RestoreChangedResolution() {
  int32_t w = 0, h = 0;
  if (!ChangedResolution(w, h)) return true;
  if (modGlobal::GetMonitorWidth(0, 0) != w || modGlobal::GetMonitorHeight(0, 0) != h) {
    if (!modGlobal::SetResolution(0, w, h)) return false;
  }
  plat::SettingsStore::Remove(kSection, kKey);
  return true;
}

}  // namespace area
