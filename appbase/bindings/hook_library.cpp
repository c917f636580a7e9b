#include "appbase/bindings/hook_library.h"

#include "appbase/bindings/library_table.h"

namespace bindings {
namespace {

void Bind(plat::DynLib& lib, HookLibrary& t) {
  lib.Bind("InstallMessageHook", t.InstallMessageHook);
  lib.Bind("UnInstallMessageHook", t.UnInstallMessageHook);
  lib.Bind("EnableHotKey", t.EnableHotKey);
}

LibraryTable<HookLibrary>& Table() {
  static LibraryTable<HookLibrary> table(kHookLibrary, &Bind);
  return table;
}

}  // namespace

const HookLibrary& HookLib() { return Table().Get(); }
void OverrideHookLib(const HookLibrary* table) { Table().Override(table); }

}  // namespace bindings
