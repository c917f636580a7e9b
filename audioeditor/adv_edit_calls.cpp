#include "audioeditor/adv_edit_calls.h"

#include "plat/base/dynlib.h"

namespace audioeditor {
namespace {

struct Bound {
  plat::DynLib lib;
  AdvEditApi api;
  Bound() {
    if (lib.Load("libzqAdvEdit.so") != plat::BindStatus::Ok) return;
    lib.Bind("zqWaveSampling", api.zqWaveSampling);
    lib.Bind("zqGetWaveSamplingProgress", api.zqGetWaveSamplingProgress);
    lib.Bind("zqAdvSave", api.zqAdvSave);
    lib.Bind("zqGetSavePercent", api.zqGetSavePercent);
    lib.Bind("zqImportWave", api.zqImportWave);
    lib.Bind("zqImportWmv", api.zqImportWmv);
    lib.Bind("IsWmvConstFrmRate", api.IsWmvConstFrmRate);
    lib.Bind("GetImportProgress", api.GetImportProgress);
    lib.Bind("zqaGetDuration", api.zqaGetDuration);
  }
};

}  // namespace

const AdvEditApi& AdvEdit() {
  static Bound bound;
  return bound.api;
}

}  // namespace audioeditor
