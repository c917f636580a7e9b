#pragma once
// The core library's table under the names the shared base has always used
// (appbase/bindings/core_library.h is the table).
#include "appbase/bindings/core_library.h"

namespace appbase {

using CoreApi = bindings::CoreLibrary;
inline const CoreApi& Core() { return bindings::CoreLib(); }
inline void OverrideCore(const CoreApi* api) { bindings::OverrideCoreLib(api); }

}  // namespace appbase
