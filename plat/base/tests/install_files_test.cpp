// Files the programs change live in the user's config folder; the program
// folder's copy is only the default.
#include "plat/base/install_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "plat/base/paths.h"
#include "temp_dir.h"

namespace {

class InstallFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    hadOld_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    plat::OverrideProgramFolder(program_.path());
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string Own(const std::string& name) { return config_.File("Brivanta5/" + name); }

  testsupport::TempDir config_, program_;
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(InstallFiles, ReadsTheUsersCopyFirst) {
  program_.Write("inteIndex_type.xml", "shipped");
  EXPECT_EQ(plat::InstallFileToRead("inteIndex_type.xml"), program_.File("inteIndex_type.xml"));

  const std::string own = plat::InstallFileToWrite("inteIndex_type.xml");
  ASSERT_EQ(own, Own("inteIndex_type.xml"));
  EXPECT_EQ(config_.Read("Brivanta5/inteIndex_type.xml"), "shipped") << "the default seeds the user's copy";
  config_.Write("Brivanta5/inteIndex_type.xml", "mine");
  EXPECT_EQ(plat::InstallFileToRead("inteIndex_type.xml"), own);
  EXPECT_EQ(plat::InstallFileToWrite("inteIndex_type.xml"), own);
  EXPECT_EQ(config_.Read("Brivanta5/inteIndex_type.xml"), "mine") << "a second write road keeps the user's text";
  EXPECT_EQ(program_.Read("inteIndex_type.xml"), "shipped") << "the program folder is never written";
}

TEST_F(InstallFiles, WriteWithoutADefaultGivesAnEmptyPlace) {
  const std::string own = plat::InstallFileToWrite("sub/first.ini");
  ASSERT_EQ(own, Own("sub/first.ini"));
  struct stat st {};
  EXPECT_EQ(::stat(own.c_str(), &st), -1) << "nothing to copy, nothing made";
  EXPECT_EQ(::stat(plat::FolderOf(own).c_str(), &st), 0) << "its folder is ready";
}

TEST_F(InstallFiles, ReadOnlyDefaultGivesAWritableCopy) {
  const std::string shipped = program_.Write("zq_customize.ini", "[upload]\n");
  ::chmod(shipped.c_str(), 0444);
  const std::string own = plat::InstallFileToWrite("zq_customize.ini");
  ASSERT_FALSE(own.empty());
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(InstallFiles, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../escape.ini", "/etc/passwd", "a/../../b", "", "./x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(plat::InstallFileToWrite(name), "");
  }
  config_.Write("outside.ini", "x");
  EXPECT_EQ(plat::InstallFileToRead("../outside.ini"), program_.File("../outside.ini"))
      << "never the config folder's neighbour";
}

TEST_F(InstallFiles, AnUnwritableConfigFolderGivesNoPlace) {
  setenv("XDG_CONFIG_HOME", config_.Write("a file", "x").c_str(), 1);
  EXPECT_EQ(plat::InstallFileToWrite("inteIndex_type.xml"), "");
}

}  // namespace
