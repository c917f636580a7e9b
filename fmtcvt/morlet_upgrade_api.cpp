#include "fmtcvt/morlet_upgrade_api.h"

#include "plat/base/dynlib.h"

namespace fmtcvt {
namespace {

const MorletUpgradeApi* g_override = nullptr;

struct Bound {
  plat::DynLib lib;
  MorletUpgradeApi api;
  Bound() {
    if (lib.Load(kMorletLibrary) != plat::BindStatus::Ok) return;
    lib.Bind("GetZqLength", api.GetZqLength);
    lib.Bind("B5Upgrade", api.B5Upgrade);
    lib.Bind("B6Upgrade", api.B6Upgrade);
    lib.Bind("Q7Upgrade", api.Q7Upgrade);
    lib.Bind("GetConvertTime", api.GetConvertTime);
    lib.Bind("StopConvert", api.StopConvert);
    lib.Bind("GetB5FileHeaderDim", api.GetB5FileHeaderDim);
  }
};

}  // namespace

const MorletUpgradeApi& Morlet() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideMorlet(const MorletUpgradeApi* api) { g_override = api; }

}  // namespace fmtcvt
