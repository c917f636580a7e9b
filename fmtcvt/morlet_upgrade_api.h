#pragma once
// The project format library's table under the names the format converter
// has always used (appbase/bindings/morlet_library.h is the table).
#include "appbase/bindings/morlet_library.h"

namespace fmtcvt {

using MorletUpgradeApi = bindings::MorletLibrary;
inline constexpr const char* kMorletLibrary = bindings::kMorletLibrary;
inline const MorletUpgradeApi& Morlet() { return bindings::MorletLib(); }
inline void OverrideMorlet(const MorletUpgradeApi* api) { bindings::OverrideMorletLib(api); }

}  // namespace fmtcvt
