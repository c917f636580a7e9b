#include "editctl/editor_trace.h"

namespace editctl {
BRV_DEFINE_TRACE(EditorTrace, "zqEditorLib")
}
