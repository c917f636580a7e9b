#pragma once
// Where live mode keeps its lock file.
#include <string>

inline constexpr char kLiveModeLockName[] = "_Brivanta_Live_Mutex_.lock";

// $XDG_RUNTIME_DIR/Brivanta5/_Brivanta_Live_Mutex_.lock
std::string LiveModeLockPath();
