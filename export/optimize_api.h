#pragma once
// The export library's table under the names the export dialogs have always
// used (appbase/bindings/convert_library.h is the table).
#include "appbase/bindings/convert_library.h"

namespace zqexport {

using OptimizeApi = bindings::ConvertLibrary;
inline constexpr const char* kOptimizeLibrary = bindings::kConvertLibrary;
inline const OptimizeApi& Optimizer() { return bindings::ConvertLib(); }
inline void OverrideOptimizer(const OptimizeApi* api) { bindings::OverrideConvertLib(api); }

}  // namespace zqexport
