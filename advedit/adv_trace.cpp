#include "advedit/adv_trace.h"

namespace advedit {
BRV_DEFINE_TRACE(LogMessage, "zqAdvEdit")
}
