#include "appbase/bindings/core_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, CoreLibrary& t) {
#define BIND(name) lib.Bind(#name, t.name)
  BIND(GetLength);
  BIND(IsEmptyProject);
  BIND(GetECTState);
  BIND(ListIndex);
  BIND(verifyZqFile);
  BIND(verifyWholeZqFile);
  BIND(GetKeyframeDim);
  BIND(SetExtendDataInProject);
  BIND(SetExtendDataInNewMedia);
  BIND(BmpResizeImage);
  BIND(GetExtendDataFromProject);
  BIND(GenerateEmptyProject);
  BIND(GetFileFormatVersion);
  BIND(RecoverRecordingPieces);
  BIND(GetFileHeaderDim);
  BIND(GetVideoAttribute);
  BIND(GetAudioBitrate);
  BIND(GetNextFrameTs);
  BIND(GetPrevFrameTs);
  BIND(zqVideoExists);
  BIND(ThumbCreate2);
  BIND(ThumbTime);
  BIND(ThumbStop);
  BIND(DrawImageToFit);
  BIND(BmpResize);
  BIND(zqQueryAudioDevice);
  BIND(zqQueryVideoDevice);
  BIND(zqSetAudioDevice);
  BIND(zqSetVideoDevice);
  BIND(zqResetAVDevice);
  BIND(CheckAVDevice);
  BIND(CloseAVDevice);
  BIND(zqVideoDeviceLost);
  BIND(GetVolumeScale);
  BIND(SetVolumeScale);
  BIND(GetAudioVolume);
  BIND(StartTestRecordAudio);
  BIND(StopTestRecordAudio);
  BIND(GetTestRecordTime);
  BIND(PlayTestAudio);
  BIND(StopTestAudio);
  BIND(GetPlayTestTime);
  BIND(SetHardAcceleration);
  BIND(CreateAudioMixer);
  BIND(DeleteAudioMixer);
  BIND(MixerGet);
  BIND(MixerSet);
  BIND(CheckAudioDevice);
  BIND(CloseAudioDevice);
  BIND(StartRecordAudio);
  BIND(StopRecordAudio);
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
  BIND(CreateCanvas);
  BIND(DeleteCanvas);
  BIND(CanvasEnabled);
  BIND(CreateWhiteboard);
  BIND(DeleteWhiteboard);
  BIND(WhiteboardEnabled);
  BIND(SetPenAttr);
#undef BIND
}

LibraryTable<CoreLibrary>& Table() {
  static LibraryTable<CoreLibrary> table(kCoreLibrary, &Bind);
  return table;
}

}  // namespace

const CoreLibrary& CoreLib() { return Table().Get(); }
void OverrideCoreLib(const CoreLibrary* table) { Table().Override(table); }
bool CoreLibLoaded() { return Table().Loaded(); }

}  // namespace bindings
