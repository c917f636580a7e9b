#include "recorder/options/options_core.h"

#include "plat/base/dynlib.h"

namespace recorder {
namespace {

const OptionsCore* g_override = nullptr;

struct Bound {
  plat::DynLib lib;
  OptionsCore api;
  Bound() {
    if (lib.Load("libzqLib.so") != plat::BindStatus::Ok) return;
    lib.Bind("CheckAVDevice", api.CheckAVDevice);
    lib.Bind("CloseAVDevice", api.CloseAVDevice);
    lib.Bind("GetVolumeScale", api.GetVolumeScale);
    lib.Bind("SetVolumeScale", api.SetVolumeScale);
    lib.Bind("GetAudioVolume", api.GetAudioVolume);
    lib.Bind("StartTestRecordAudio", api.StartTestRecordAudio);
    lib.Bind("StopTestRecordAudio", api.StopTestRecordAudio);
    lib.Bind("GetTestRecordTime", api.GetTestRecordTime);
    lib.Bind("PlayTestAudio", api.PlayTestAudio);
    lib.Bind("StopTestAudio", api.StopTestAudio);
    lib.Bind("GetPlayTestTime", api.GetPlayTestTime);
    lib.Bind("GetAudioBitrate", api.GetAudioBitrate);
    lib.Bind("SetHardAcceleration", api.SetHardAcceleration);
    lib.Bind("CreateAudioMixer", api.CreateAudioMixer);
    lib.Bind("DeleteAudioMixer", api.DeleteAudioMixer);
    lib.Bind("MixerGet", api.MixerGet);
    lib.Bind("MixerSet", api.MixerSet);
    lib.Bind("EncoderQueryDevice", api.EncoderQueryDevice);
  }
};

}  // namespace

const OptionsCore& Core() {
  if (g_override) return *g_override;
  static Bound bound;
  return bound.api;
}

void OverrideCore(const OptionsCore* api) { g_override = api; }

}  // namespace recorder
