#pragma once
// Installation files that the programs change at run time (the index point
// types, the customisation's "first_time").  The program folder is
// read-only once installed, so each user gets a copy of their own under
// UserConfigFolder(); the program folder's copy is the default.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

// $XDG_CONFIG_HOME/Brivanta5: the settings store's folder.
BRV_EXPORT std::string UserConfigFolder();

// The user's copy of name (a path relative to the program folder) when it
// exists, else the program folder's.
BRV_EXPORT std::string InstallFileToRead(std::string_view name);

// The user's copy of name, its folders made and, on first use, filled with
// the program folder's copy; "" when it cannot be made.  A name that leaves
// the folder ("..", an absolute path) also gives "".
BRV_EXPORT std::string InstallFileToWrite(std::string_view name);

}  // namespace plat
