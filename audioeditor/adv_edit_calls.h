#pragma once
// The advanced-edit library's table under the name the audio editor has
// always used (appbase/bindings/advedit_library.h is the table).
#include "appbase/bindings/advedit_library.h"

namespace audioeditor {

using AdvEditApi = bindings::AdvEditLibrary;
inline const AdvEditApi& AdvEdit() { return bindings::AdvEditLib(); }

}  // namespace audioeditor
