#pragma once
// The core library's table under the names the option dialogs have always
// used (appbase/bindings/core_library.h is the table).
#include "appbase/bindings/core_library.h"

namespace recorder {

using OptionsCore = bindings::CoreLibrary;
inline const OptionsCore& Core() { return bindings::CoreLib(); }
inline void OverrideCore(const OptionsCore* api) { bindings::OverrideCoreLib(api); }

}  // namespace recorder
