#pragma once
// The outside libraries' tables under the names the editor has always used
// (the tables are in appbase/bindings/).
#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"

namespace editor {

using OpenCoreApi = bindings::CoreLibrary;
inline const OpenCoreApi& OpenCore() { return bindings::CoreLib(); }
using EditorCoreApi = bindings::CoreLibrary;
inline const EditorCoreApi& EditorCore() { return bindings::CoreLib(); }
using AdvEditApi = bindings::AdvEditLibrary;
inline const AdvEditApi& AdvEdit() { return bindings::AdvEditLib(); }

}  // namespace editor
