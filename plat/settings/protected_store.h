#pragma once
// Per-user protected storage for secrets (upload passwords).  Each value is
// sealed with AES-256-GCM under a per-user key file
// ($XDG_CONFIG_HOME/Brivanta5/key, mode 0600, made on first use) and kept
// beside the settings; nothing is ever stored or traced in clear.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

class BRV_EXPORT ProtectedPasswordStore {
 public:
  // True and the plain value in out when a sealed value exists and opens.
  static bool Read(std::string_view section, std::string_view key, std::string& out);
  static bool Write(std::string_view section, std::string_view key, std::string_view value);
  static bool Remove(std::string_view section, std::string_view key);

  static std::string KeyFilePath();
};

}  // namespace plat
