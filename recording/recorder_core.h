#pragma once
// The tables of the libraries the recording calls (appbase/bindings/: the
// core library, the hook library, the system-sound library) and the call of
// an entry that may be missing.
#include <cstdint>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/hook_library.h"
#include "appbase/bindings/system_sound_library.h"

namespace recorder {

// Calls an entry when it is bound; fallback otherwise.
template <class F, class... A>
int32_t CallOr(F* fn, int32_t fallback, A... args) {
  return fn ? fn(args...) : fallback;
}

}  // namespace recorder
