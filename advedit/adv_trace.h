#pragma once
// The advanced-edit library's log lines (debugger output).
#include "plat/base/debug_out.h"

namespace advedit {
BRV_DECLARE_TRACE(LogMessage);
}
