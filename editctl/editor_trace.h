#pragma once
// The control's debug trace (debugger output, no file).
#include "plat/base/debug_out.h"

namespace editctl {
BRV_DECLARE_TRACE(EditorTrace);
}
