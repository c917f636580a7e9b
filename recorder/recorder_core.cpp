#include "recorder/recorder_core.h"

#include "plat/base/dynlib.h"

namespace recorder {
namespace {

struct Bound {
  plat::DynLib lib;
  plat::DynLib dunwick;
  plat::DynLib hook;
  RecorderCoreApi api;
  Bound() {
    if (lib.Load("libzqLib.so") == plat::BindStatus::Ok) {
#define BIND(name) lib.Bind(#name, api.name)
      BIND(zqResetAVDevice);
      BIND(GetLength);
      BIND(IsEmptyProject);
      BIND(GetFileHeaderDim);
      BIND(EncoderSetFilename);
      BIND(SetCaptureArea);
      BIND(SetCaptureFrameRate);
      BIND(EncoderTransparent);
      BIND(EnableDunwick);
      BIND(SetVolumeMeter);
      BIND(EncoderInitDevice);
      BIND(EncoderQueryDevice);
      BIND(EncoderStart);
      BIND(EncoderStop);
      BIND(EncoderCloseDevice);
      BIND(EncoderState);
      BIND(AddKeyFrame);
      BIND(StartDraw);
      BIND(EndDraw);
      BIND(CheckAVDevice);
      BIND(CloseAVDevice);
      BIND(GetAudioVolume);
      BIND(CreateCanvas);
      BIND(DeleteCanvas);
      BIND(CanvasEnabled);
      BIND(CreateWhiteboard);
      BIND(DeleteWhiteboard);
      BIND(WhiteboardEnabled);
      BIND(SetPenAttr);
      BIND(GetVolumeScale);
#undef BIND
    }
    if (dunwick.Load("libDunwick.so") == plat::BindStatus::Ok)
      dunwick.Bind("CanRecordSystemAudio", api.CanRecordSystemAudio);
    if (hook.Load("libzqhook.so") == plat::BindStatus::Ok) {
      hook.Bind("InstallMessageHook", api.InstallMessageHook);
      hook.Bind("UnInstallMessageHook", api.UnInstallMessageHook);
      hook.Bind("EnableHotKey", api.EnableHotKey);
    }
  }
};

const RecorderCoreApi* g_override = nullptr;

}  // namespace

const RecorderCoreApi& RecCore() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideRecCore(const RecorderCoreApi* api) { g_override = api; }

}  // namespace recorder
