#pragma once
// Whole-file reads and the safe save: write a temporary file in the same
// folder, flush it and rename it over the target.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

BRV_EXPORT bool ReadWholeFile(std::string_view path, std::string& out);
// False (and the target untouched) when any step fails.
BRV_EXPORT bool WriteFileAtomic(std::string_view path, std::string_view data);

}  // namespace plat
