#include "settings_store.h"

#include "settings_db.h"

namespace plat {

using settings_db::Table;

std::string SettingsStore::Read(std::string_view section, std::string_view key, std::string_view def) {
  std::string v;
  if (TryRead(section, key, v)) return v;
  return std::string(def);
}

bool SettingsStore::TryRead(std::string_view section, std::string_view key, std::string& out) {
  return settings_db::Get(Table::Values, section, key, out);
}

bool SettingsStore::Write(std::string_view section, std::string_view key, std::string_view value) {
  return settings_db::Put(Table::Values, section, key, value);
}

bool SettingsStore::Remove(std::string_view section, std::string_view key) {
  return settings_db::Erase(Table::Values, section, key);
}

std::string SettingsStore::DatabasePath() { return settings_db::DatabasePath(); }

}  // namespace plat
