#pragma once
// Whole-file reads and the safe save: write a temporary file in the same
// folder, flush it and rename it over the target.
#include <string>
#include <string_view>

namespace plat {

bool ReadWholeFile(std::string_view path, std::string& out);
// False (and the target untouched) when any step fails.
bool WriteFileAtomic(std::string_view path, std::string_view data);

}  // namespace plat
