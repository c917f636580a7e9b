#include "export/morlet_api.h"

#include "plat/base/dynlib.h"

namespace zqexport {
namespace {

const MorletApi* g_override = nullptr;

struct Bound {
  plat::DynLib lib;
  MorletApi api;
  Bound() {
    if (lib.Load(kMorletLibrary) != plat::BindStatus::Ok) return;
    lib.Bind("Q8DowngradeQ7", api.Q8DowngradeQ7);
    lib.Bind("GetConvertTime", api.GetConvertTime);
    lib.Bind("StopConvert", api.StopConvert);
  }
};

}  // namespace

const MorletApi& Morlet() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideMorlet(const MorletApi* api) { g_override = api; }

}  // namespace zqexport
