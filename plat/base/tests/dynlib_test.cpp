#include "plat/base/dynlib.h"

#include <gtest/gtest.h>

#include "plat/base/paths.h"
#include "temp_dir.h"

#include <filesystem>

using plat::BindStatus;

TEST(DynLib, LoadsFromProgramFolderAndBindsEntry) {
  plat::DynLib lib;
  ASSERT_EQ(lib.Load("libbrv_dynlib_fixture.so"), BindStatus::Ok) << lib.LastError();
  int (*fn)(int) = nullptr;
  ASSERT_EQ(lib.Bind("brv_fixture_answer", fn), BindStatus::Ok);
  EXPECT_EQ(fn(20), 41);
}

TEST(DynLib, MissingLibraryAndMissingEntryAreDistinct) {
  plat::DynLib none;
  EXPECT_EQ(none.Load("libno_such_component_here.so"), BindStatus::Missing);
  int (*fn)(int) = nullptr;
  EXPECT_EQ(none.Bind("brv_fixture_answer", fn), BindStatus::Missing);

  plat::DynLib lib;
  ASSERT_EQ(lib.Load("libbrv_dynlib_fixture.so"), BindStatus::Ok);
  EXPECT_EQ(lib.Bind("no_such_entry", fn), BindStatus::EntryError);
  EXPECT_EQ(fn, nullptr);
}

TEST(DynLib, BareNamesAreLookedForInTheProgramFolderFirst) {
  // A copy under a name found nowhere else: only the program folder has it.
  testsupport::TempDir dir;
  std::filesystem::copy_file(plat::PathJoin(plat::ProgramFolder(), "libbrv_dynlib_fixture.so"),
                             dir.File("libbrv_fixture_copy.so"));
  plat::DynLib lib;
  EXPECT_EQ(lib.Load("libbrv_fixture_copy.so"), BindStatus::Missing);
  plat::OverrideProgramFolder(dir.path());
  EXPECT_EQ(lib.Load("libbrv_fixture_copy.so"), BindStatus::Ok) << lib.LastError();
  plat::OverrideProgramFolder("");
  int (*fn)(int) = nullptr;
  ASSERT_EQ(lib.Bind("brv_fixture_answer", fn), BindStatus::Ok);
  EXPECT_EQ(fn(1), 3);
}

TEST(DynLib, MoveKeepsTheHandle) {
  plat::DynLib a;
  ASSERT_EQ(a.Load("libbrv_dynlib_fixture.so"), BindStatus::Ok);
  plat::DynLib b = std::move(a);
  EXPECT_FALSE(a.IsLoaded());
  int (*fn)(int) = nullptr;
  EXPECT_EQ(b.Bind("brv_fixture_answer", fn), BindStatus::Ok);
}
