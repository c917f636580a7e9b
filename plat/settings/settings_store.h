#pragma once
// The suite's per-user settings store (application "Brivanta5"): text values
// addressed by section (which may hold '\' for nested sections, e.g.
// "tokens\Brivanta") and key.  Several programs use it at once.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

class BRV_EXPORT SettingsStore {
 public:
  // The stored value, or def when the key has none (or the store is unusable).
  static std::string Read(std::string_view section, std::string_view key, std::string_view def = "");
  // True and the value in out when the key has one.
  static bool TryRead(std::string_view section, std::string_view key, std::string& out);
  // Stores value as it is; false when the store could not be written.
  static bool Write(std::string_view section, std::string_view key, std::string_view value);
  // Deletes the key's value; true when none is left.
  static bool Remove(std::string_view section, std::string_view key);

  static std::string DatabasePath();
};

}  // namespace plat
