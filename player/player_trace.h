#pragma once
// The player's debugger output ("[Class::Method] ..." lines).
#include "plat/base/debug_out.h"

namespace zqplayer {
BRV_DECLARE_TRACE(PlayerTrace);
}
