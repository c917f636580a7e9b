// The "split.txt" lines: numbers, names, and the lines that end the list.
#include "editctl/split_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace {

using editctl::ParseSplitLine;
using editctl::SplitCommand;

TEST(SplitCommand, LinesAndTheirFields) {
  struct Case {
    std::string line;
    bool ok;
    int32_t begin, end;
    std::string name;
  } cases[] = {
      {"0,1000,/tmp/a.qvm\r\n", true, 0, 1000, "/tmp/a.qvm"},
      {"  +64,\t128x,b\n", true, 64, 128, "b"},              // blanks, a sign, digits up to the first other
      {"1000,2000,dir/x,y.qvm\r\n", true, 1000, 2000, "dir/x,y.qvm"},  // the name keeps its commas
      {"abc,5,n", true, 0, 5, "n"},                           // no digits reads 0
      {"5,9,name\rrest", true, 5, 9, "name"},                 // the name stops at CR
      {"0,99999999999,n", true, 0, INT32_MAX, "n"},           // clamped
      {"0,1000", false, 0, 1000, ""},                         // no second comma
      {"0 1000 n", false, 0, 0, ""},
      {"-64,1000,n", false, -64, 1000, "n"},                  // negative begin
      {"5000,5000,n", false, 5000, 5000, "n"},                // begin not below end
      {"6000,5000,n", false, 6000, 5000, "n"},
      {"0,10," + std::string(260, 'p'), false, 0, 10, std::string(260, 'p')},  // name too long
      {"0,10," + std::string(259, 'p'), true, 0, 10, std::string(259, 'p')},
      // The begin is rounded up to 64 ms: one that would pass the largest
      // time is a bad line; the last multiple of 64 below it is not.
      {"2147483600,2147483647,n", false, 2147483600, INT32_MAX, "n"},
      {"2147483584,2147483647,n", true, 2147483584, INT32_MAX, "n"},
  };
  for (const Case& k : cases) {
    SplitCommand c;
    EXPECT_EQ(ParseSplitLine(k.line, c), k.ok) << k.line;
    if (!k.ok && k.line.find(',', k.line.find(',') + 1) == std::string::npos) continue;
    EXPECT_EQ(c.begin, k.begin) << k.line;
    EXPECT_EQ(c.end, k.end) << k.line;
    EXPECT_EQ(c.name, k.name) << k.line;
  }
}

TEST(SplitCommand, LongLinesContinueAsTheNextLine) {
  testsupport::TempDir dir;
  // 4094 bytes make one line; what follows is read as the next one.
  std::string first = "0,64," + std::string(4094 - 5, 'n');
  const std::string text = first + "64,128,tail\n128,64,stop\n192,256,never\n";
  FILE* f = std::fopen(dir.Write("split.txt", text).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  SplitCommand c;
  EXPECT_FALSE(editctl::ReadSplitCommand(f, c)) << "a 4089-byte name is too long";
  ASSERT_TRUE(editctl::ReadSplitCommand(f, c));
  EXPECT_EQ(c.begin, 64);
  EXPECT_EQ(c.name, "tail");
  EXPECT_FALSE(editctl::ReadSplitCommand(f, c));
  std::fclose(f);
}

TEST(SplitCommand, PiecesGoBesideTheCommandFile) {
  testsupport::TempDir dir, other;
  const std::string f = dir.path();
  struct Case {
    std::string name;
    std::string path;  // "" refused
  } cases[] = {
      {f + "/media1.qvm", f + "/media1.qvm"},
      {f + "\\media1.qvm", f + "/media1.qvm"},
      {f + "/./media2.qvm", f + "/media2.qvm"},
      {"media3.qvm", f + "/media3.qvm"},
      {f + "/../media1.qvm", ""},
      {f + "/", ""},
      {other.File("media1.qvm"), ""},
      {f + "/missing/media1.qvm", ""},
      {"..", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(editctl::PiecePath(f, c.name), c.path) << c.name;
}

}  // namespace
