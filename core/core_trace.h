#pragma once
// The core library's diagnostics.  TraceMessage formats its line and, unless a
// trace file is configured (tests), discards it; DebuggerOutput is for the few
// texts that are meant for a debugger.
#include "plat/base/debug_out.h"

#include "plat/base/export.h"

BRV_EXPORT BRV_DECLARE_TRACE(TraceMessage);
BRV_EXPORT BRV_DECLARE_TRACE(DebuggerOutput);
