#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "plat/office/office_model.h"
#include "plat/office/uno_office.h"

namespace {

TEST(MajorVersion, IsTheNumberBeforeTheFirstDot) {
  struct Case {
    const char* text;
    int major;
  };
  for (const Case& c : {Case{"16.0", 16}, Case{"12.0", 12}, Case{"11.0", 11}, Case{"7.4", 7}, Case{"7.4.7.2", 7}})
    EXPECT_EQ(office::MajorVersion(c.text), c.major) << c.text;
}

TEST(MajorVersion, TextWithoutDotOrNumberFails) {
  for (const char* text : {"", "7", "seven.4", ".4", "7a.4"})
    EXPECT_THROW(office::MajorVersion(text), office::Error) << text;
}

TEST(ImpressCommandLine, AcceptsOnThePipeAndOpensFilesByAbsolutePath) {
  const auto argv = office::ImpressCommandLine("p1", {"--help.odp", "/talks/my talk.odp"});
  ASSERT_GE(argv.size(), 3u);
  EXPECT_EQ(argv[0], "soffice");
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--accept=pipe,name=p1;urp;"), argv.end());
  // A file called like an option stays a file: it is passed from "/".
  EXPECT_EQ(argv[argv.size() - 2], (std::filesystem::current_path() / "--help.odp").string());
  EXPECT_EQ(argv.back(), "/talks/my talk.odp");
}

}  // namespace
