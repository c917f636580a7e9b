// What a program sets in plat_base reaches the hidden libraries it links:
// one copy of the state per process, not one per library.
#include <gtest/gtest.h>

#include "plat/base/debug_out.h"
#include "plat/base/paths.h"
#include "plat/base/win_version.h"
#include "state_fixture.h"
#include "temp_dir.h"

TEST(SharedState, ProgramFolderOverrideIsSeenInsideALibrary) {
  const std::string real = FixtureProgramFolder();
  EXPECT_EQ(real, plat::ProgramFolder());
  plat::OverrideProgramFolder("/elsewhere/programs/");
  EXPECT_EQ(FixtureProgramFolder(), "/elsewhere/programs");
  plat::OverrideProgramFolder("");
  EXPECT_EQ(FixtureProgramFolder(), real);
}

TEST(SharedState, WinVersionOverrideIsSeenInsideALibrary) {
  for (int version : {51, 61, 0}) {
    plat::OverrideWinVersion(version);
    EXPECT_EQ(FixtureWinVersion(), version ? version : plat::kWinVersion) << version;
  }
}

TEST(SharedState, TraceFileSetByTheProgramTakesTheLibrarysLines) {
  testsupport::TempDir dir;
  EXPECT_FALSE(FixtureTraceEnabled());
  plat::SetTraceFile(dir.File("trace.txt"));
  EXPECT_TRUE(FixtureTraceEnabled());
  FixtureTrace("from the library");
  plat::SetTraceFile("");
  EXPECT_FALSE(FixtureTraceEnabled());
  FixtureTrace("dropped");
  EXPECT_EQ(dir.Read("trace.txt"), "[stateFixture] from the library\n");
}
