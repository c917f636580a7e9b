#include "state_fixture.h"

#include "plat/base/debug_out.h"
#include "plat/base/paths.h"
#include "plat/base/win_version.h"

namespace {
BRV_DEFINE_TRACE(fixtureTrace, "stateFixture")
}  // namespace

std::string FixtureProgramFolder() { return plat::ProgramFolder(); }
int FixtureWinVersion() { return plat::WinVersion(); }
bool FixtureTraceEnabled() { return plat::TraceEnabled(); }
void FixtureTrace(const char* text) { fixtureTrace("%s", text); }
