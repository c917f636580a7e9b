#include "appbase/bindings/morlet_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, MorletLibrary& t) {
  lib.Bind("Q8DowngradeQ7", t.Q8DowngradeQ7);
  lib.Bind("GetConvertTime", t.GetConvertTime);
  lib.Bind("StopConvert", t.StopConvert);
  lib.Bind("GetZqLength", t.GetZqLength);
  lib.Bind("B5Upgrade", t.B5Upgrade);
  lib.Bind("B6Upgrade", t.B6Upgrade);
  lib.Bind("Q7Upgrade", t.Q7Upgrade);
  lib.Bind("GetB5FileHeaderDim", t.GetB5FileHeaderDim);
}

LibraryTable<MorletLibrary>& Table() {
  static LibraryTable<MorletLibrary> table(kMorletLibrary, &Bind);
  return table;
}

}  // namespace

const MorletLibrary& MorletLib() { return Table().Get(); }
void OverrideMorletLib(const MorletLibrary* table) { Table().Override(table); }

}  // namespace bindings
