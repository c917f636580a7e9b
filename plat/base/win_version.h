#pragma once
// The Windows version number that the programs branch on.  On Linux the
// newest branch is taken: 63.  Tests may set another value.

#include "plat/base/export.h"

namespace plat {

constexpr int kWinVersion = 63;
BRV_EXPORT int WinVersion();
BRV_EXPORT void OverrideWinVersion(int version);  // 0 restores kWinVersion

}  // namespace plat
