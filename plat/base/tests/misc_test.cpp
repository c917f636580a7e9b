#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <filesystem>

#include "plat/base/debug_out.h"
#include "plat/base/file_io.h"
#include "plat/base/md5.h"
#include "plat/base/win_version.h"
#include "temp_dir.h"

BRV_DEFINE_TRACE(fixtureTrace, "fixtureLib")

TEST(DebugOutput, DiscardedUntilATraceFileIsSet) {
  testsupport::TempDir dir;
  fixtureTrace("before %d", 1);
  plat::SetTraceFile(dir.File("trace.txt"));
  fixtureTrace("value %d of %s", 42, "x");
  plat::SetTraceFile("");
  fixtureTrace("after %d", 3);
  EXPECT_EQ(dir.Read("trace.txt"), "[fixtureLib] value 42 of x\n");
}

TEST(Md5, KnownDigests) {
  EXPECT_EQ(plat::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(plat::Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(WinVersion, DefaultsToNewestAndCanBeInjected) {
  EXPECT_EQ(plat::WinVersion(), 63);
  plat::OverrideWinVersion(51);
  EXPECT_EQ(plat::WinVersion(), 51);
  plat::OverrideWinVersion(0);
  EXPECT_EQ(plat::WinVersion(), plat::kWinVersion);
}

TEST(FileIo, AtomicWriteReplacesWholeAndFailsCleanly) {
  testsupport::TempDir dir;
  std::string target = dir.Write("project.zqp", "old");
  ASSERT_TRUE(plat::WriteFileAtomic(target, "new contents"));
  std::string back;
  ASSERT_TRUE(plat::ReadWholeFile(target, back));
  EXPECT_EQ(back, "new contents");
  // A folder that cannot take the temporary file leaves the target alone.
  EXPECT_FALSE(plat::WriteFileAtomic(dir.File("missing/sub/x.zqp"), "data"));
  EXPECT_FALSE(plat::ReadWholeFile(dir.File("missing/sub/x.zqp"), back));
  // No temporary files are left behind.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}
