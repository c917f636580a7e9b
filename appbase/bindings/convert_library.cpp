#include "appbase/bindings/convert_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, ConvertLibrary& t) {
  lib.Bind("SetCustomBitrate", t.SetCustomBitrate);
  lib.Bind("zq2mp4", t.zq2mp4);
  lib.Bind("getZq2mp4Status", t.getZq2mp4Status);
  lib.Bind("stopZq2mp4", t.stopZq2mp4);
  lib.Bind("SetVideoAreaInMp4", t.SetVideoAreaInMp4);
  lib.Bind("GetVideoMinDim", t.GetVideoMinDim);
  lib.Bind("GetOptimizeLevel", t.GetOptimizeLevel);
  lib.Bind("Optimize", t.Optimize);
  lib.Bind("OptimizedFrameTime", t.OptimizedFrameTime);
  lib.Bind("StopOptimize", t.StopOptimize);
  lib.Bind("XvidStart", t.XvidStart);
  lib.Bind("XvidTime", t.XvidTime);
  lib.Bind("XvidStop", t.XvidStop);
  lib.Bind("Zq2Mp3", t.Zq2Mp3);
  lib.Bind("Zq2Mp3FrameTime", t.Zq2Mp3FrameTime);
  lib.Bind("StopZq2Mp3", t.StopZq2Mp3);
  lib.Bind("Zq2WMV", t.Zq2WMV);
  lib.Bind("Zq2WMVTime", t.Zq2WMVTime);
  lib.Bind("StopZq2WMV", t.StopZq2WMV);
  lib.Bind("ZqVideo2WMV", t.ZqVideo2WMV);
  lib.Bind("ZqVideo2WMVTime", t.ZqVideo2WMVTime);
  lib.Bind("StopZqVideo2WMV", t.StopZqVideo2WMV);
  lib.Bind("SetVideoAreaInWmv", t.SetVideoAreaInWmv);
  lib.Bind("Zq2SwfEx", t.Zq2SwfEx);
  lib.Bind("Zq2SwfFrameTime", t.Zq2SwfFrameTime);
  lib.Bind("Zq2SwfAudioTime", t.Zq2SwfAudioTime);
  lib.Bind("StopZq2Swf", t.StopZq2Swf);
}

LibraryTable<ConvertLibrary>& Table() {
  static LibraryTable<ConvertLibrary> table(kConvertLibrary, &Bind);
  return table;
}

}  // namespace

const ConvertLibrary& ConvertLib() { return Table().Get(); }
void OverrideConvertLib(const ConvertLibrary* table) { Table().Override(table); }

}  // namespace bindings
