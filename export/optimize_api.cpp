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
    lib.Bind("XvidStart", api.XvidStart);
    lib.Bind("XvidTime", api.XvidTime);
    lib.Bind("XvidStop", api.XvidStop);
    lib.Bind("Zq2Mp3", api.Zq2Mp3);
    lib.Bind("Zq2Mp3FrameTime", api.Zq2Mp3FrameTime);
    lib.Bind("StopZq2Mp3", api.StopZq2Mp3);
    lib.Bind("Zq2WMV", api.Zq2WMV);
    lib.Bind("Zq2WMVTime", api.Zq2WMVTime);
    lib.Bind("StopZq2WMV", api.StopZq2WMV);
    lib.Bind("ZqVideo2WMV", api.ZqVideo2WMV);
    lib.Bind("ZqVideo2WMVTime", api.ZqVideo2WMVTime);
    lib.Bind("StopZqVideo2WMV", api.StopZqVideo2WMV);
    lib.Bind("SetVideoAreaInWmv", api.SetVideoAreaInWmv);
    lib.Bind("Zq2SwfEx", api.Zq2SwfEx);
    lib.Bind("Zq2SwfFrameTime", api.Zq2SwfFrameTime);
    lib.Bind("Zq2SwfAudioTime", api.Zq2SwfAudioTime);
    lib.Bind("StopZq2Swf", api.StopZq2Swf);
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
