#pragma once
// What killed programs of the suite left behind, removed when a program
// starts: working folders whose owner process has ended, and the embed's
// "<project>.save.tmp" beside the recent projects and in the default
// project folder.  Never what a running program still uses.
namespace modGlobal {

void RemoveKilledLeftovers();

}  // namespace modGlobal
