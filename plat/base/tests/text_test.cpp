#include "plat/base/text.h"

#include <gtest/gtest.h>

TEST(Text, Utf8Utf16RoundTripsIncludingSurrogatePairs) {
  const std::string samples[] = {"", "plain", "Grüße", "課程錄影", "music \xF0\x9D\x84\x9E clef", "emoji \xF0\x9F\x98\x80"};
  for (const auto& s : samples) {
    std::u16string w = plat::Utf8ToUtf16(s);
    EXPECT_EQ(plat::Utf16ToUtf8(w), s);
    EXPECT_EQ(plat::Utf16LeBytesToUtf8(plat::Utf8ToUtf16LeBytes(s)), s);
  }
  std::u16string clef = plat::Utf8ToUtf16("\xF0\x9D\x84\x9E");
  ASSERT_EQ(clef.size(), 2u);
  EXPECT_EQ(clef[0], 0xD834);
  EXPECT_EQ(clef[1], 0xDD1E);
  EXPECT_EQ(plat::Utf8ToUtf16LeBytes("A\xC3\xA9"), std::string("A\0\xE9\0", 4));
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  struct Case { std::string in; std::u16string out; } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                 // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(plat::Utf8ToUtf16(c.in), c.out);
  std::u16string lone = u"x";
  lone += char16_t(0xD800);
  EXPECT_EQ(plat::Utf16ToUtf8(lone), "x\xEF\xBF\xBD");
  EXPECT_TRUE(plat::IsValidUtf8("課程 \xEF\xBF\xBD"));
  EXPECT_FALSE(plat::IsValidUtf8("a\xFF"));
}

TEST(Text, CaseRules) {
  EXPECT_EQ(plat::ToLowerAscii("Lesson.ZQ Ä"), "lesson.zq Ä");
  EXPECT_EQ(plat::ToUpperAscii("media.qvm"), "MEDIA.QVM");
  EXPECT_TRUE(plat::EqualsNoCase("PROJECT.zqp", "project.ZQP"));
  EXPECT_FALSE(plat::EqualsNoCase("project", "projects"));
  EXPECT_TRUE(plat::EndsWithNoCase("/x/Lesson.QVM", ".qvm"));
  EXPECT_FALSE(plat::EndsWithNoCase("qvm", ".qvm"));
  EXPECT_TRUE(plat::StartsWithNoCase("HTTP://x", "http://"));
  EXPECT_EQ(plat::ToLowerText("ÄÖÜ Straße ΣΑΣ"), "äöü straße σασ");
  EXPECT_EQ(plat::ToUpperText("äbc"), "ÄBC");
  EXPECT_EQ(plat::Trim("  a b \r\n"), "a b");
}
