#pragma once
// INI files, known folders and the machine-wide registry stand-ins.
#include <string>
#include <string_view>

class QWidget;

namespace modRegINI {

// At most 254 characters of the value; "" when the file, section or key is
// missing.  Section and key names ignore case.
std::string ReadIniString(std::string_view section, std::string_view key, std::string_view iniFile);
// Rewrites the file through a temporary one, keeping every other line.
bool WriteIniString(std::string_view section, std::string_view key, std::string_view value, std::string_view iniFile);
// Path of a known folder given by its id ("{FDD39AD0-...}"); "" when unknown.
std::string GetKnownFolderPath(std::string_view folderIdText);

}  // namespace modRegINI

namespace modRegistry {

// Machine-wide registry values have no counterpart here: nothing is written.
void SetRegValue(int hKey, std::string_view subKey, std::string_view valueName, int valueType, std::string_view value);

}  // namespace modRegistry

namespace modAPI {

// Enables or greys the window's close button.
void EnableCloseButton(QWidget* window, bool bEnable);

}  // namespace modAPI
