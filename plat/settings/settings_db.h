#pragma once
// The per-user settings database shared by every program of the suite:
// $XDG_CONFIG_HOME/Brivanta5/settings.db in WAL mode.  Each call is one
// statement in its own transaction, so readers in other processes see
// either the old or the new value and concurrent writers lose nothing.
#include <string>
#include <string_view>

namespace plat::settings_db {

enum class Table { Values, Secrets };

// Folder of the store ($XDG_CONFIG_HOME/Brivanta5), created 0700 on demand.
std::string StoreFolder();
std::string DatabasePath();
// Makes the store folder and any missing parents (a fresh account has no
// $XDG_CONFIG_HOME yet).
bool MakeStoreFolder();
// Moves a damaged file of the store aside under a new name beside it (never
// over another file) and reports that in one line on stderr; false when it
// could not be moved.
bool SetAsideDamaged(const std::string& path);

bool Get(Table table, std::string_view section, std::string_view key, std::string& out);
bool Put(Table table, std::string_view section, std::string_view key, std::string_view value);
// True when no value is left under section and key.
bool Erase(Table table, std::string_view section, std::string_view key);

}  // namespace plat::settings_db
