#include "appbase/encoded_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "plat/base/file_io.h"
#include "plat/settings/protected_store.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"

using plat::SettingsStore;

TEST(EncodedSettings, EncodeTable) {
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"ab", "&H61006200"},
      {"\xE4\xB8\xAD", "&H2D4E"},               // U+4E2D, low byte first
      {"\xF0\x9F\x98\x80", "&H3DD800DE"},       // a pair of surrogates
      {"C:/x y", "&H43003A002F00780020007900"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modEncoder::EncodeText(c.plain), c.encoded) << c.plain;
    auto back = modEncoder::DecodeText(c.encoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.plain);
  }
}

TEST(EncodedSettings, DecodeOddInput) {
  EXPECT_EQ(modEncoder::DecodeText(""), std::string());
  EXPECT_EQ(modEncoder::DecodeText("&H"), std::string());
  EXPECT_EQ(modEncoder::DecodeText("word"), std::string());
  EXPECT_EQ(modEncoder::DecodeText("&h6100"), std::string());  // lower-case h is not the form
  EXPECT_FALSE(modEncoder::DecodeText("&H61ZZ").has_value());
  EXPECT_FALSE(modEncoder::DecodeText("&H6-00").has_value());
  // An odd digit forms a byte that has no whole character: dropped.
  EXPECT_EQ(modEncoder::DecodeText("&H610062006"), std::string("ab"));
}

TEST(EncodedSettings, GetEncodedSettingRules) {
  ScopedSettingsHome home;
  struct Case {
    const char* stored;  // nullptr: never written
    const char* expect;
  } cases[] = {
      {nullptr, "dflt"},
      {"1", "dflt"},                  // short plain values are not read this way
      {"", "dflt"},
      {"/home/u/My Lectures", "/home/u/My Lectures"},
      {"&H61006200", "ab"},
      {"&H61ZZ", "dflt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string key = "k" + std::to_string(n++);
    if (c.stored) {
      ASSERT_TRUE(SettingsStore::Write("configure", key, c.stored));
    }
    EXPECT_EQ(modEncoder::GetEncodedSetting("configure", key, "dflt"), c.expect) << (c.stored ? c.stored : "null");
  }
  modEncoder::SaveEncodedSetting("configure", "folderName", "\xE4\xB8\xAD test");
  EXPECT_EQ(SettingsStore::Read("configure", "folderName"), "&H2D4E20007400650073007400");
  modEncoder::SaveEncodedSetting("configure", "account", "");
  EXPECT_EQ(SettingsStore::Read("configure", "account", "x"), "");
}

TEST_CHILD(encoded_reader) {
  std::printf("%s", modEncoder::GetEncodedSetting(args.at(0), args.at(1), "<none>").c_str());
  return 0;
}

TEST(EncodedSettings, PasswordGoesToProtectedStoreOnly) {
  ScopedSettingsHome home;
  const std::string secret = "pa55-\xE4\xB8\xAD-word";
  modEncoder::SaveEncodedSetting("configure", "password", secret);
  EXPECT_EQ(SettingsStore::Read("configure", "password", "<none>"), "<none>");
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "password", ""), secret);
  std::string out;
  ASSERT_EQ(testsupport::RunChild("encoded_reader", {"configure", "password"}, &out), 0);
  EXPECT_EQ(out, secret);

  std::string all;
  for (auto& e : std::filesystem::recursive_directory_iterator(home.path())) {
    std::string b;
    if (e.is_regular_file() && plat::ReadWholeFile(e.path().string(), b)) all += b;
  }
  for (const std::string& form : {secret, modEncoder::EncodeText(secret), std::string("pa55")})
    EXPECT_EQ(all.find(form), std::string::npos) << form;
}

TEST(EncodedSettings, LegacyPlainPasswordIsMigratedOnFirstRead) {
  ScopedSettingsHome home;
  ASSERT_TRUE(SettingsStore::Write("configure", "yt_password", modEncoder::EncodeText("old-secret")));
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "yt_password", ""), "old-secret");
  std::string v;
  EXPECT_FALSE(SettingsStore::TryRead("configure", "yt_password", v)) << "plain copy must be erased";
  ASSERT_TRUE(plat::ProtectedPasswordStore::Read("configure", "yt_password", v));
  EXPECT_EQ(v, "old-secret");
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "yt_password", ""), "old-secret");

  // A malformed legacy value is not migrated and gives the default.
  ASSERT_TRUE(SettingsStore::Write("configure", "password", "&HZZ00"));
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "password", "d"), "d");
  EXPECT_FALSE(plat::ProtectedPasswordStore::Read("configure", "password", v));
}

TEST(EncodedSettings, PasswordKeys) {
  EXPECT_TRUE(modEncoder::IsPasswordKey("password"));
  EXPECT_TRUE(modEncoder::IsPasswordKey("yt_password"));
  EXPECT_TRUE(modEncoder::IsPasswordKey("Proxy_Password"));
  EXPECT_FALSE(modEncoder::IsPasswordKey("account"));
  EXPECT_FALSE(modEncoder::IsPasswordKey("_password"));
  EXPECT_FALSE(modEncoder::IsPasswordKey("passwordHint"));
}
