#pragma once
// The project format library's table under the names the export dialogs
// have always used (appbase/bindings/morlet_library.h is the table).  An
// entry that cannot be bound stays null: the dialog reports the library
// missing.
#include "appbase/bindings/morlet_library.h"

namespace zqexport {

using MorletApi = bindings::MorletLibrary;
inline constexpr const char* kMorletLibrary = bindings::kMorletLibrary;
inline const MorletApi& Morlet() { return bindings::MorletLib(); }
inline void OverrideMorlet(const MorletApi* api) { bindings::OverrideMorletLib(api); }

}  // namespace zqexport
