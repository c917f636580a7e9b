#include "recorder/project_checks.h"

#include <cstdio>

#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace modGlobal {

bool CheckProjectDrive(const std::string& path) {
  if (!plat::IsNetworkPath(path)) return true;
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

bool IsEditorRunning() {
  long age = 0;
  if (!HeartbeatAge(plat::SettingsStore::Read("configure", "touchTime", ""), std::time(nullptr), age)) return false;
  if (age < 0 || age >= 10) return false;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgEditing", ""), ui::vbOKOnly, modLanguage::kProductName);
  return true;
}

}  // namespace modGlobal
