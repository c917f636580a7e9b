#pragma once
// The controls' debug trace (debugger output).  Never given a password.
#include "plat/base/debug_out.h"

namespace uploadctl {
BRV_DECLARE_TRACE(NorvTrace);
}
