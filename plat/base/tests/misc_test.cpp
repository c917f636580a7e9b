#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include <cstring>
#include <filesystem>
#include <string>

#include "plat/base/byte_order.h"
#include "plat/base/debug_out.h"
#include "plat/base/file_io.h"
#include "plat/base/library_text.h"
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

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct UmaskFor {
  mode_t old;
  explicit UmaskFor(mode_t m) : old(::umask(m)) {}
  ~UmaskFor() { ::umask(old); }
};

}  // namespace

// A saved file keeps the permissions it had, whatever the umask; a new one
// gets what the umask gives.
TEST(FileIo, ASavedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  testsupport::TempDir dir;
  UmaskFor umask(027);
  for (unsigned mode : {0644u, 0640u, 0600u, 0664u, 0444u}) {
    SCOPED_TRACE(mode);
    const std::string target = dir.Write("project.zqp", "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(plat::WriteFileAtomic(target, "new"));
    EXPECT_EQ(ModeOf(target), mode);
    // A replacement made elsewhere, with the private bits of a temporary file.
    const std::string fresh = dir.Write("fresh", "newer");
    ASSERT_EQ(::chmod(fresh.c_str(), 0600), 0);
    ASSERT_TRUE(plat::KeepModeOf(target, fresh));
    EXPECT_EQ(ModeOf(fresh), mode);
    std::filesystem::remove(target);
  }
  for (mode_t mask : {022, 027, 002, 077}) {
    SCOPED_TRACE(mask);
    UmaskFor other(mask);
    const std::string target = dir.File("new.zqp");
    std::filesystem::remove(target);
    ASSERT_TRUE(plat::WriteFileAtomic(target, "new"));
    EXPECT_EQ(ModeOf(target), 0666u & ~mask);
    EXPECT_EQ(plat::ReplacementMode(dir.File("none")), 0666u & ~mask);
  }
}

TEST(LibraryText, TheConstantAndTheRunTimeFormAreOneText) {
  static constexpr plat::LibraryMissing kConstant{"libzqtj.so"};
  const char* expected = "Library component `libzqtj.so` missing";
  EXPECT_STREQ(kConstant, expected);
  // The terminator ends the array: no byte of it is left unset or cut off.
  EXPECT_EQ(std::strlen(kConstant), sizeof kConstant.text - 1);
  EXPECT_TRUE(std::string(expected) == kConstant);
  EXPECT_EQ(plat::LibraryMissingText("libzqtj.so"), expected);
  EXPECT_EQ(plat::LibraryMissingText(""), "Library component `` missing");
}

TEST(ByteOrder, LoadsLittleEndianValuesAtAnyAlignment) {
  const uint8_t bytes[] = {0x00, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x01};
  EXPECT_EQ(plat::LoadLe<uint32_t>(bytes + 1), 0x12345678u);
  EXPECT_EQ(plat::LoadLe<int16_t>(bytes + 5), -2);
  EXPECT_EQ(plat::LoadLe<uint16_t>(bytes + 6), 0x01FFu);
  EXPECT_EQ(plat::LoadLe<int32_t>(bytes + 4), 0x01FFFE12);
}
