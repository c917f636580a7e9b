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

struct BoundEditor {
  plat::DynLib lib;
  EditorCoreApi api;
  BoundEditor() {
    if (lib.Load("libzqLib.so") != plat::BindStatus::Ok) return;
    lib.Bind("GetAudioBitrate", api.GetAudioBitrate);
    lib.Bind("GetNextFrameTs", api.GetNextFrameTs);
    lib.Bind("GetPrevFrameTs", api.GetPrevFrameTs);
    lib.Bind("zqVideoExists", api.zqVideoExists);
    lib.Bind("CheckAudioDevice", api.CheckAudioDevice);
    lib.Bind("CloseAudioDevice", api.CloseAudioDevice);
    lib.Bind("StartRecordAudio", api.StartRecordAudio);
    lib.Bind("StopRecordAudio", api.StopRecordAudio);
    lib.Bind("GetAudioVolume", api.GetAudioVolume);
  }
};

struct BoundAdvEdit {
  plat::DynLib lib;
  AdvEditApi api;
  BoundAdvEdit() {
    if (lib.Load("libzqAdvEdit.so") != plat::BindStatus::Ok) return;
    lib.Bind("zqSetAudioBitrate", api.zqSetAudioBitrate);
    lib.Bind("zqAudioReEncode", api.zqAudioReEncode);
    lib.Bind("zqGetAudioReEncodeState", api.zqGetAudioReEncodeState);
  }
};

}  // namespace

const EditorCoreApi& EditorCore() {
  static BoundEditor bound;
  return bound.api;
}

const AdvEditApi& AdvEdit() {
  static BoundAdvEdit bound;
  return bound.api;
}

const OpenCoreApi& OpenCore() {
  static Bound bound;
  return bound.api;
}

}  // namespace editor
