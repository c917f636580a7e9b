#include "core/core_trace.h"

BRV_DEFINE_TRACE(TraceMessage, "zqLib")
BRV_DEFINE_TRACE(DebuggerOutput, "zqLib:debugger")
