#pragma once
// One table of an outside library's exports, bound by name on first use and
// shared by every program that calls them.  An entry that cannot be bound
// stays null and its caller takes its failure path.  Override replaces the
// whole table (nullptr: the library's own entries again), for tests of
// callers whose library answers badly or is missing.
#include <atomic>

#include "plat/base/dynlib.h"

namespace bindings {

template <class Table>
class LibraryTable {
 public:
  // bind(lib, table) binds each entry; the library is loaded first.
  LibraryTable(const char* library, void (*bind)(plat::DynLib&, Table&)) : library_(library), bind_(bind) {}

  const Table& Get() {
    if (const Table* t = override_.load(std::memory_order_acquire)) return *t;
    return Bound().table;
  }
  void Override(const Table* table) { override_.store(table, std::memory_order_release); }
  // Whether the library itself was found (a missing one leaves every entry null).
  bool Loaded() { return Bound().lib.IsLoaded(); }

 private:
  struct State {
    plat::DynLib lib;
    Table table;
  };
  State& Bound() {
    static State state = [this] {
      State s;
      if (s.lib.Load(library_) == plat::BindStatus::Ok) bind_(s.lib, s.table);
      return s;
    }();
    return state;
  }

  const char* library_;
  void (*bind_)(plat::DynLib&, Table&);
  std::atomic<const Table*> override_{nullptr};
};

}  // namespace bindings
