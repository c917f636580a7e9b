#include "norv_trace.h"

namespace uploadctl {
BRV_DEFINE_TRACE(NorvTrace, "zqnorv")
}
