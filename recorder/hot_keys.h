#pragma once
// The hot keys around the bar's modal dialogs and child programs: off
// before, and afterwards as the setting says (never a remembered state).
#include <cstdint>

namespace recorder {

// The setting chkEnableHotKey (default "1") as a number; 0 when it is none.
int32_t HotKeySetting();
void HotKeysOff();
void HotKeysFromSetting();

}  // namespace recorder
