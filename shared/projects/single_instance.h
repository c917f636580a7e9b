#pragma once
// The platform's previous-instance flag: one running copy of a program per
// user, held by a lock on a file in the user's runtime folder for as long as
// the process lives (a killed copy releases it).
#include <string_view>

namespace modShell {

// True when another process of this user holds the program's lock; the
// first call of a process that finds none takes it.
bool PrevInstance(std::string_view program);

}  // namespace modShell
