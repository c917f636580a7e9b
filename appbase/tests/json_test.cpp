// GCC 12 reports moves of std::variant into a vector as uninitialised reads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "appbase/json.h"
#include "appbase/string_builder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "temp_dir.h"

using namespace JSON;

TEST(Json, EmptyObjectAndInvalidTop) {
  JsonValue v = ParseJson("{}");
  ASSERT_NE(v.AsObject(), nullptr);
  EXPECT_EQ(v.AsObject()->Count(), 0u);
  EXPECT_EQ(GetJsonErrors(), "");
  EXPECT_TRUE(ParseJson("var x = 1").IsEmpty());
  EXPECT_EQ(GetJsonErrors(), "Invalid JSON\r\n");
  EXPECT_TRUE(ParseJson("").IsEmpty());
}

TEST(Json, WriterKeepsOrderAndEscapes) {
  auto obj = NewObject();
  obj->Add("title", std::string("caf\xC3\xA9 \xE4\xB8\xAD a/b \"q\"\n"));
  obj->Add("width", 640);
  auto items = NewArray();
  items->push_back(1.5);
  items->push_back(true);
  items->push_back(JsonNull{});
  items->push_back(NewObject());
  obj->Add("items", items);
  obj->Add("we\"ird", false);
  EXPECT_EQ(ToJsonString(obj),
            "{\"title\":\"caf\\u00E9 \\u4E2D a\\/b \\\"q\\\"\\n\",\"width\":640,\"items\":[1.5,true,null,{}],"
            "\"we\\\"ird\":false}");
  EXPECT_EQ(ToJsonString(JsonValue()), "");
  EXPECT_EQ(ToJsonString(1e20), "1E+20");
  EXPECT_EQ(ToJsonString(0.1), "0.1");
  EXPECT_EQ(EncodeJsonString(std::string("\x01\t", 2)), "\\u0001\\t");
}

TEST(Json, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // A locale with a decimal comma, built for the test when the system has none.
  testsupport::TempDir locales;
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + locales.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) ::setenv("LOCPATH", locales.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma";
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the C library really uses the comma now
  EXPECT_EQ(ToJsonString(1.5), "1.5");
  JsonValue v = ParseJson("[2.25]");
  ASSERT_NE(v.AsArray(), nullptr);
  EXPECT_DOUBLE_EQ(*(*v.AsArray())[0].AsNumber(), 2.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ::unsetenv("LOCPATH");
}

TEST(Json, TolerantReader) {
  JsonValue v = ParseJson("{'a':1, b:2 /* note */, // line\n \"c\" : [\"x\\u4E2Dy\", 'it\\'s', -3.5e1, false, null]}");
  EXPECT_EQ(GetJsonErrors(), "");
  JsonObject* o = v.AsObject();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->Count(), 3u);
  EXPECT_EQ(o->Items()[0].first, "a");
  EXPECT_EQ(o->Items()[1].first, "b");
  EXPECT_DOUBLE_EQ(*o->Find("b")->AsNumber(), 2);
  JsonArray* c = o->Find("c")->AsArray();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->size(), 5u);
  EXPECT_EQ(*(*c)[0].AsString(), "x\xE4\xB8\xADy");
  EXPECT_EQ(*(*c)[1].AsString(), "it's");
  EXPECT_DOUBLE_EQ(*(*c)[2].AsNumber(), -35);
  EXPECT_FALSE(*(*c)[3].AsBool());
  EXPECT_TRUE((*c)[4].IsNull());
  // Round trip of what the writer makes.
  EXPECT_EQ(ToJsonString(ParseJson(ToJsonString(v))), ToJsonString(v));
}

TEST(Json, NumbersMayCarryAPlusSign) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {{"[+5]", 5}, {"[+.5]", 0.5}, {"[+2.5e+2]", 250}, {"[1e+3]", 1000}, {"[-0.25]", -0.25}};
  for (const Case& c : cases) {
    JsonValue v = ParseJson(c.text);
    EXPECT_EQ(GetJsonErrors(), "") << c.text;
    ASSERT_NE(v.AsArray(), nullptr) << c.text;
    ASSERT_EQ(v.AsArray()->size(), 1u) << c.text;
    ASSERT_NE((*v.AsArray())[0].AsNumber(), nullptr) << c.text;
    EXPECT_DOUBLE_EQ(*(*v.AsArray())[0].AsNumber(), c.want) << c.text;
  }
  // A sign alone or two signs are no number.
  for (const char* bad : {"[+]", "[+-1]", "[++1]"}) {
    ParseJson(bad);
    EXPECT_EQ(GetJsonErrors().rfind("Invalid Array at position 2", 0), 0u) << bad << " -> " << GetJsonErrors();
  }
}

TEST(Json, ErrorsKeepWhatWasRead) {
  struct Case {
    const char* text;
    const char* errorStart;
    size_t members;
  } cases[] = {
      {"{\"a\":1,\"b\":tru}", "Invalid Boolean at position 12 : tru}", 1},
      {"{\"a\":nul}", "Invalid null value at position 6 : nul}", 0},
      {"{\"a\":1,\"a\":2}", "Duplicate key: a", 1},
      {"{\"a\":1", "Missing '}': {\"a\":1", 1},
      {"{\"a\" 1}", "Invalid Key at position 2 : a", 0},
      {"{\"a\":@}", "Invalid Object at position 6 : @}", 0},
  };
  for (const Case& c : cases) {
    JsonValue v = ParseJson(c.text);
    ASSERT_NE(v.AsObject(), nullptr) << c.text;
    EXPECT_EQ(v.AsObject()->Count(), c.members) << c.text;
    EXPECT_EQ(GetJsonErrors().rfind(c.errorStart, 0), 0u) << c.text << " -> " << GetJsonErrors();
  }
  JsonValue a = ParseJson("[1,2,@@]");
  ASSERT_NE(a.AsArray(), nullptr);
  EXPECT_EQ(a.AsArray()->size(), 2u);
  EXPECT_EQ(GetJsonErrors(), "Invalid Array at position 6 : @@]\r\n");
  ParseJson("[1,2");
  EXPECT_EQ(GetJsonErrors(), "Missing ']': [1,2\r\n");
}

TEST(Json, HostileInputGivesErrorsNotCrashes) {
  const std::string inputs[] = {"{", "[", "{'", "{\"a\":\"\\", "{a:", "{:1}",
                                std::string("{\0}", 3), "/*", "{//", "[1e999999]", std::string(100000, '['),
                                "{\"a\":" + std::string(100000, '{')};
  for (const std::string& in : inputs) {
    ParseJson(in);
    EXPECT_NE(GetJsonErrors(), "") << in.substr(0, 20);
  }
  // Nesting a real file uses is fine.
  JsonValue v = ParseJson(std::string(100, '[') + std::string(100, ']'));
  EXPECT_EQ(GetJsonErrors(), "");
  EXPECT_NE(v.AsArray(), nullptr);
}

TEST(StringBuilder, GrowsInChunksAndEdits) {
  cStringBuilder sb;
  sb.SetChunkSize(8);
  sb.Append("abc");
  EXPECT_EQ(sb.Capacity(), 8u);
  sb.AppendNL("defgh");
  EXPECT_EQ(sb.TheString(), "abcdefgh\r\n");
  EXPECT_EQ(sb.Capacity(), 16u);
  sb.Insert(3, "XY");
  sb.Insert(999, "!");
  EXPECT_EQ(sb.toString(), "abcXYdefgh\r\n!");
  EXPECT_EQ(sb.Find("XY"), 3u);
  EXPECT_EQ(sb.Find("XY", 4), std::string::npos);
  sb.Remove(3, 2);
  sb.Remove(100, 5);
  EXPECT_EQ(sb.toString(), "abcdefgh\r\n!");
  sb.SetTheString("x");
  sb.HeapMinimize();
  EXPECT_EQ(sb.Capacity(), 8u);
  EXPECT_EQ(sb.Length(), 1u);
  sb.Clear();
  EXPECT_EQ(sb.Length(), 0u);
}
