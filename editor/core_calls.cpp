#include "editor/core_calls.h"

#include "plat/base/dynlib.h"

namespace editor {
namespace {

struct Bound {
  plat::DynLib lib;
  OpenCoreApi api;
  Bound() {
    if (lib.Load("libzqLib.so") != plat::BindStatus::Ok) return;
    lib.Bind("GetExtendDataFromProject", api.GetExtendDataFromProject);
    lib.Bind("GenerateEmptyProject", api.GenerateEmptyProject);
    lib.Bind("GetFileFormatVersion", api.GetFileFormatVersion);
    lib.Bind("RecoverRecordingPieces", api.RecoverRecordingPieces);
    lib.Bind("GetFileHeaderDim", api.GetFileHeaderDim);
  }
};

}  // namespace

const OpenCoreApi& OpenCore() {
  static Bound bound;
  return bound.api;
}

}  // namespace editor
