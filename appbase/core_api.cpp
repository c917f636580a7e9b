#include "appbase/core_api.h"

#include <memory>

#include "plat/base/dynlib.h"

namespace appbase {
namespace {

const CoreApi* g_override = nullptr;

struct Bound {
  plat::DynLib lib;
  CoreApi api;
  Bound() {
    if (lib.Load("libzqLib.so") != plat::BindStatus::Ok) return;
    lib.Bind("GetLength", api.GetLength);
    lib.Bind("IsEmptyProject", api.IsEmptyProject);
    lib.Bind("GetECTState", api.GetECTState);
    lib.Bind("zqQueryAudioDevice", api.zqQueryAudioDevice);
    lib.Bind("zqQueryVideoDevice", api.zqQueryVideoDevice);
    lib.Bind("zqSetAudioDevice", api.zqSetAudioDevice);
    lib.Bind("zqSetVideoDevice", api.zqSetVideoDevice);
    lib.Bind("zqResetAVDevice", api.zqResetAVDevice);
    lib.Bind("CheckAVDevice", api.CheckAVDevice);
    lib.Bind("ListIndex", api.ListIndex);
    lib.Bind("verifyZqFile", api.verifyZqFile);
    lib.Bind("verifyWholeZqFile", api.verifyWholeZqFile);
    lib.Bind("GetKeyframeDim", api.GetKeyframeDim);
    lib.Bind("SetExtendDataInProject", api.SetExtendDataInProject);
    lib.Bind("GetFileHeaderDim", api.GetFileHeaderDim);
    lib.Bind("GetVideoAttribute", api.GetVideoAttribute);
    lib.Bind("DrawImageToFit", api.DrawImageToFit);
    lib.Bind("GetExtendDataFromProject", api.GetExtendDataFromProject);
    lib.Bind("ThumbCreate2", api.ThumbCreate2);
    lib.Bind("ThumbTime", api.ThumbTime);
    lib.Bind("ThumbStop", api.ThumbStop);
    lib.Bind("BmpResizeImage", api.BmpResizeImage);
  }
};

}  // namespace

const CoreApi& Core() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideCore(const CoreApi* api) { g_override = api; }

}  // namespace appbase
