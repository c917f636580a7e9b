#include "recording/project_checks.h"

#include <cstdio>

#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace modGlobal {

bool CheckProjectDrive(const std::string& path) {
  // Read from the mount's file system type: network shares and optical discs.
  if (!plat::IsNetworkPath(path) && !plat::IsOpticalPath(path)) return true;
  std::string text = modLanguage::GetLangText("frmMainBar", "msgDriveType") +
                     modLanguage::GetLangText("frmMainBar", "msgDriveTypeMove");
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
    text.replace(at, 2, path);
  ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName);
  return false;
}

bool HeartbeatAge(const std::string& text, std::time_t now, long& seconds) {
  std::tm tm{};
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &tail) != 6)
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  const std::time_t then = std::mktime(&tm);
  if (then == static_cast<std::time_t>(-1)) return false;
  seconds = static_cast<long>(now - then);
  return true;
}

bool HeartbeatCountsAsRunning(const std::string& text, std::time_t now, uint32_t tick) {
  // One heartbeat text counts for at most 10 s of this machine's ticks, so
  // that a clock set back or forward never makes an old one look fresh for
  // longer; a running editor writes a new text every 2 s.
  static std::string seenText;
  static uint32_t seenTick = 0;
  if (text != seenText) {
    seenText = text;
    seenTick = tick;
  }
  long age = 0;
  if (!HeartbeatAge(text, now, age)) return false;
  if (age < 0 || age >= 10) return false;
  return tick - seenTick < 10000;
}

bool IsEditorRunning() {
  if (!HeartbeatCountsAsRunning(plat::SettingsStore::Read("configure", "touchTime", ""), std::time(nullptr),
                                plat::GetTickCount()))
    return false;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgEditing", ""), ui::vbOKOnly, modLanguage::kProductName);
  return true;
}

void SaveDefaultProjectPath(const std::string& path) {
  plat::SettingsStore::Write("configure", "defaultProjectPath", path);
}

}  // namespace modGlobal
