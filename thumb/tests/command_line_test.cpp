#include "thumb/command_line.h"

#include <gtest/gtest.h>

namespace {

using thumb::ParseCommandLine;
using thumb::TextToInt16;

TEST(ThumbCommandLine, NumbersRoundHalfToEvenWithin16Bits) {
  struct Case {
    const char* text;
    std::optional<int16_t> want;
  } cases[] = {
      {"800", 800},       {"600.5", 600},     {"601.5", 602},    {"0.5", 0},        {"1.5", 2},
      {"2.5000", 2},      {"2.50001", 3},     {"2.49999", 2},    {"-2.5", -2},      {"-3.5", -4},
      {"-0.6", -1},       {"+7", 7},          {"007", 7},        {".5", 0},         {"5.", 5},
      {"32767", 32767},   {"32767.4", 32767}, {"32767.5", {}},   {"32768", {}},     {"-32768", -32768},
      {"-32768.5", -32768}, {"-32769", {}},   {"0000000000001", 1}, {"1234567", {}}, {"", {}},
      {".", {}},          {"-", {}},          {"1e3", {}},       {"12px", {}},      {" 12", {}},
      {"1,5", {}},        {"0x10", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt16(c.text), c.want) << '"' << c.text << '"';
}

TEST(ThumbCommandLine, CommasStandForBlanksAndQuotesAreDropped) {
  const auto r = ParseCommandLine({"http://h/a,b.html?q=1,2", "\"/tmp/my,pictures/x.jpg\"", "800", "600", "160",
                                   "120", "2000"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.args.url, "http://h/a b.html?q=1 2");
  EXPECT_EQ(r.args.saveas, "/tmp/my pictures/x.jpg");
  EXPECT_EQ(r.args.screenWidth, 800);
  EXPECT_EQ(r.args.screenHeight, 600);
  EXPECT_EQ(r.args.thumbWidth, 160);
  EXPECT_EQ(r.args.thumbHeight, 120);
  EXPECT_EQ(r.args.waitCapture, 2000);
}

TEST(ThumbCommandLine, NoWordsAsksForTheUsageText) {
  const auto r = ParseCommandLine({});
  EXPECT_TRUE(r.usage);
  EXPECT_STREQ(thumb::kUsageText,
               "Example: [url] [saveas] [screenWidth] [screenHeight] [thumbWidth] [thumbHeight] [waitCapture]");
}

TEST(ThumbCommandLine, WordsThatCannotMakeAPictureAreRefused) {
  using W = std::vector<std::string>;
  struct Case {
    W words;
    const char* errorPart;
  } cases[] = {
      {{"http://h/", "o.jpg", "800", "600", "160", "120"}, "7 arguments"},
      // An empty word (two blanks in a row) shifts the numbers by one.
      {{"http://h/", "o.jpg", "", "800", "600", "160", "120", "2000"}, "screenWidth \"\""},
      {{"http://h/", "o.jpg", "800", "600", "160", "120", "soon"}, "waitCapture \"soon\""},
      {{"http://h/", "o.jpg", "800", "40000", "160", "120", "2000"}, "screenHeight"},
      {{"", "o.jpg", "800", "600", "160", "120", "2000"}, "url"},
      {{"\"\"", "o.jpg", "800", "600", "160", "120", "2000"}, "url"},
      {{"http://h/", "", "800", "600", "160", "120", "2000"}, "saveas"},
      {{"http://h/", "o.jpg", "0", "600", "160", "120", "2000"}, "screenWidth must be from 1"},
      {{"http://h/", "o.jpg", "800", "600", "160", "-120", "2000"}, "thumbHeight must be from 1"},
      {{"http://h/", "o.jpg", "5000", "600", "160", "120", "2000"}, "screenWidth must be from 1 to 4096"},
      {{"http://h/", "o.jpg", "800", "600", "160", "120", "0"}, "waitCapture must be more than 0"},
      {{"http://h/", "o.jpg", "800", "600", "160", "120", "-5"}, "waitCapture must be more than 0"},
  };
  for (const Case& c : cases) {
    const auto r = ParseCommandLine(c.words);
    EXPECT_FALSE(r.usage);
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.errorPart << " / " << r.error;
  }
}

TEST(ThumbCommandLine, ExtraWordsAfterTheSeventhAreIgnored) {
  const auto r = ParseCommandLine({"http://h/", "o.jpg", "800", "600", "160", "120", "2000", "extra"});
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.args.waitCapture, 2000);
}

}  // namespace
