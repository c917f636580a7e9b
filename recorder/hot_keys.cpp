#include "recorder/hot_keys.h"

#include <cstdlib>
#include <string>

#include "plat/settings/settings_store.h"
#include "recording/recorder_core.h"

namespace recorder {

int32_t HotKeySetting() {
  const std::string v = plat::SettingsStore::Read("configure", "chkEnableHotKey", "1");
  return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
}

void HotKeysOff() { CallOr(bindings::HookLib().EnableHotKey, 0, 0); }

void HotKeysFromSetting() { CallOr(bindings::HookLib().EnableHotKey, 0, HotKeySetting()); }

}  // namespace recorder
