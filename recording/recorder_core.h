#pragma once
// The core library's table under the names the recorder bar has always used
// (appbase/bindings/ holds it and the hook and system-sound tables).
#include <cstdint>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/hook_library.h"
#include "appbase/bindings/system_sound_library.h"

namespace recorder {

using RecorderCoreApi = bindings::CoreLibrary;
inline const RecorderCoreApi& RecCore() { return bindings::CoreLib(); }
inline void OverrideRecCore(const RecorderCoreApi* api) { bindings::OverrideCoreLib(api); }

// Calls an entry when it is bound; fallback otherwise.
template <class F, class... A>
int32_t CallOr(F* fn, int32_t fallback, A... args) {
  return fn ? fn(args...) : fallback;
}

}  // namespace recorder
