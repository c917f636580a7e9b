// Mutated and random inputs through every reader of outside text: no crash,
// and what the writers make reads back unchanged.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <random>

#include "appbase/common_text.h"
#include "appbase/encoded_settings.h"
#include "appbase/ini_file.h"
#include "appbase/json.h"
#include "appbase/language.h"
#include "appbase/project_index.h"
#include "appbase/time_text.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "temp_dir.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng) {
  static const char kInteresting[] = "{}[]\"'\\/:,<>&=\r\n\t ;#-0123456789.eE%uH";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0:
        if (!s.empty() && at < s.size()) s.erase(at, 1 + rng() % 3);
        break;
      case 1:
        s.insert(at, 1, kInteresting[rng() % (sizeof kInteresting - 1)]);
        break;
      case 2:
        s.insert(at, 1, static_cast<char>(rng() & 0xFF));
        break;
      default:
        if (!s.empty()) s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 8));
    }
  }
  return s;
}

std::string RandomText(std::mt19937& rng, size_t maxLen) {
  static const char32_t kChars[] = {U'a', U'Z', U'0', U' ', U'/', U'\\', U'"', U'\u00E9', U'\u4E2D', U'\U0001F600',
                                    U'\n', U'\t', U'&', U'H'};
  std::u32string s;
  size_t n = rng() % (maxLen + 1);
  for (size_t i = 0; i < n; ++i) s += kChars[rng() % (sizeof kChars / sizeof kChars[0])];
  std::string out;
  for (char32_t c : s) {
    std::u16string w;
    if (c > 0xFFFF) {
      w += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      w += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      w += static_cast<char16_t>(c);
    }
    out += plat::Utf16ToUtf8(w);
  }
  return out;
}

}  // namespace

TEST(ParserMutation, JsonReadsAnythingAndWhatItWritesReadsBack) {
  std::mt19937 rng(20240305);
  const std::string seeds[] = {
      "{}", "[]", "{\"title\":\"a\\u00E9\",\"width\":640,\"items\":[1.5,true,null,{\"x\":[]}]}",
      "{'a':1, b:2 /* note */, // c\n c:[\"x\",'y']}", "[1,-2.5e3,\"\\\\\\/\\b\\f\\n\\r\\t\"]"};
  int clean = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string in = Mutate(seeds[i % 5], rng);
    JSON::JsonValue v = JSON::ParseJson(in);
    if (!JSON::GetJsonErrors().empty() || v.IsEmpty()) continue;
    ++clean;
    std::string out = JSON::ToJsonString(v);
    JSON::JsonValue again = JSON::ParseJson(out);
    ASSERT_EQ(JSON::GetJsonErrors(), "") << in << " -> " << out;
    ASSERT_EQ(JSON::ToJsonString(again), out) << in;
  }
  EXPECT_GT(clean, 100);
}

TEST(ParserMutation, EncodedTextRoundTripsAndBadFormsDoNotCrash) {
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string text = RandomText(rng, 40);
    std::string enc = modEncoder::EncodeText(text);
    auto back = modEncoder::DecodeText(enc);
    ASSERT_TRUE(back.has_value()) << enc;
    ASSERT_EQ(*back, text) << enc;
    auto mutated = modEncoder::DecodeText(Mutate(enc, rng));
    if (mutated) {
      EXPECT_TRUE(plat::IsValidUtf8(*mutated));
    }
  }
}

TEST(ParserMutation, TimeTextsRoundTrip) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    int64_t ms = static_cast<int64_t>(rng() % 400000000000ULL);
    ASSERT_EQ(CTime::GetSecond(CTime::GetString(ms, "ms")), std::optional<int64_t>(ms)) << ms;
    std::string sec = CTime::GetString(ms, "sec");
    std::optional<int64_t> back = CTime::GetSecond(sec);
    ASSERT_TRUE(back.has_value());
    ASSERT_LE(std::llabs(*back - ms), 500) << ms << " " << sec;
  }
  std::mt19937 r32(3);
  for (int i = 0; i < 5000; ++i) {
    std::string t = Mutate("1:02:03.456", r32);
    CTime::GetSecond(t);
    modGlobal::NormalizeDate(t);
    modGlobal::GetCommandArgOf(t, static_cast<int>(r32() % 4));
  }
}

TEST(ParserMutation, IniValuesReadBackAndBrokenFilesDoNotCrash) {
  testsupport::TempDir dir;
  std::mt19937 rng(5);
  std::string ini = dir.File("a.ini");
  for (int i = 0; i < 60; ++i) {
    std::string key = "k" + std::to_string(rng() % 20);
    std::string value = "v" + std::to_string(rng());
    ASSERT_TRUE(modRegINI::WriteIniString("s" + std::to_string(rng() % 3), key, value, ini));
  }
  std::string good = dir.Read("a.ini");
  for (int i = 0; i < 60; ++i) {
    std::string key = "k" + std::to_string(i % 20), section = "s" + std::to_string(i % 3);
    std::string value = "x" + std::to_string(i);
    ASSERT_TRUE(modRegINI::WriteIniString(section, key, value, ini));
    ASSERT_EQ(modRegINI::ReadIniString(section, key, ini), value);
  }
  for (int i = 0; i < 200; ++i) {
    std::string bad = dir.Write("bad.ini", Mutate(good.substr(0, 200), rng));
    modRegINI::ReadIniString("s1", "k1", bad);
    modRegINI::WriteIniString("s1", "k1", "v", bad);
    ASSERT_EQ(modRegINI::ReadIniString("s1", "k1", bad), "v");
  }
}

TEST(ParserMutation, BrokenResXmlGivesDefaultsOrTexts) {
  testsupport::TempDir dir;
  plat::OverrideProgramFolder(dir.path());
  std::mt19937 rng(9);
  const std::string seed =
      "<lang><s name=\"frmCommon\"><t name=\"a\">x\\ny %p</t><t name=\"b\">z</t></s><s name=\"f\"/></lang>";
  for (int i = 0; i < 400; ++i) {
    dir.Write("res.xml", Mutate(seed, rng));
    modLanguage::ResetLanguageFile();
    std::string t = modLanguage::GetLangText("frmCommon", "a", "dflt %p");
    EXPECT_EQ(t.find("%p"), std::string::npos);
  }
  modLanguage::ResetLanguageFile();
  plat::OverrideProgramFolder("");
}
