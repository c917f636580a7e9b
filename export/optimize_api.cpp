#include "export/optimize_api.h"

#include "plat/base/dynlib.h"

namespace zqexport {
namespace {

const OptimizeApi* g_override = nullptr;

struct Bound {
  plat::DynLib lib;
  OptimizeApi api;
  Bound() {
    if (lib.Load(kOptimizeLibrary) != plat::BindStatus::Ok) return;
    lib.Bind("SetCustomBitrate", api.SetCustomBitrate);
    lib.Bind("zq2mp4", api.zq2mp4);
    lib.Bind("getZq2mp4Status", api.getZq2mp4Status);
    lib.Bind("stopZq2mp4", api.stopZq2mp4);
    lib.Bind("SetVideoAreaInMp4", api.SetVideoAreaInMp4);
    lib.Bind("GetVideoMinDim", api.GetVideoMinDim);
    lib.Bind("GetOptimizeLevel", api.GetOptimizeLevel);
    lib.Bind("Optimize", api.Optimize);
    lib.Bind("OptimizedFrameTime", api.OptimizedFrameTime);
    lib.Bind("StopOptimize", api.StopOptimize);
  }
};

}  // namespace

const OptimizeApi& Optimizer() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideOptimizer(const OptimizeApi* api) { g_override = api; }

}  // namespace zqexport
