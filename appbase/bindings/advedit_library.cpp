#include "appbase/bindings/advedit_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, AdvEditLibrary& t) {
  lib.Bind("zqWaveSampling", t.zqWaveSampling);
  lib.Bind("zqGetWaveSamplingProgress", t.zqGetWaveSamplingProgress);
  lib.Bind("zqAdvSave", t.zqAdvSave);
  lib.Bind("zqGetSavePercent", t.zqGetSavePercent);
  lib.Bind("zqImportWave", t.zqImportWave);
  lib.Bind("zqImportWmv", t.zqImportWmv);
  lib.Bind("IsWmvConstFrmRate", t.IsWmvConstFrmRate);
  lib.Bind("GetImportProgress", t.GetImportProgress);
  lib.Bind("zqaGetDuration", t.zqaGetDuration);
  lib.Bind("zqSetAudioBitrate", t.zqSetAudioBitrate);
  lib.Bind("zqAudioReEncode", t.zqAudioReEncode);
  lib.Bind("zqGetAudioReEncodeState", t.zqGetAudioReEncodeState);
}

LibraryTable<AdvEditLibrary>& Table() {
  static LibraryTable<AdvEditLibrary> table(kAdvEditLibrary, &Bind);
  return table;
}

}  // namespace

const AdvEditLibrary& AdvEditLib() { return Table().Get(); }
void OverrideAdvEditLib(const AdvEditLibrary* table) { Table().Override(table); }

}  // namespace bindings
