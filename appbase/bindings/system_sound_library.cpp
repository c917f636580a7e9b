#include "appbase/bindings/system_sound_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, SystemSoundLibrary& t) {
  lib.Bind("CanRecordSystemAudio", t.CanRecordSystemAudio);
}

LibraryTable<SystemSoundLibrary>& Table() {
  static LibraryTable<SystemSoundLibrary> table(kSystemSoundLibrary, &Bind);
  return table;
}

}  // namespace

const SystemSoundLibrary& SystemSoundLib() { return Table().Get(); }
void OverrideSystemSoundLib(const SystemSoundLibrary* table) { Table().Override(table); }

}  // namespace bindings
