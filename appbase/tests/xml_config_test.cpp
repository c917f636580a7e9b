#include <gtest/gtest.h>

#include "appbase/config.h"
#include "appbase/encoded_settings.h"
#include "appbase/globals.h"
#include "appbase/xml_utils.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "temp_dir.h"

namespace {

struct ProgramDir {
  testsupport::TempDir dir;
  ProgramDir() {
    plat::OverrideProgramFolder(dir.path());
    modConfig::ResetConfig();
  }
  ~ProgramDir() {
    plat::OverrideProgramFolder("");
    modConfig::ResetConfig();
  }
};

}  // namespace

TEST(XmlUtils, DottedPaths) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<zqp><project><index><item>a</item></index><title>T</title></project>"
                          "<project><other/></project></zqp>"));
  EXPECT_STREQ(modXml::SelectNodeByPath(doc, "project.index").name(), "index");
  EXPECT_FALSE(modXml::SelectNodeByPath(doc, "project.nosuch.item"));
  EXPECT_FALSE(modXml::SelectNodeByPath(doc, "project.other"));  // first match only
  EXPECT_FALSE(modXml::SelectNodeByPath(doc, ""));
  EXPECT_EQ(modXml::GetXmlText(doc, "project.title", "d"), "T");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.missing", "d"), "d");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.missing", ""), "");
  EXPECT_EQ(modXml::GetXmlAttr(doc, "missing", "x"), std::optional<std::string>(""));
  EXPECT_FALSE(modXml::GetXmlAttr(doc, "project.title", "x").has_value());

  EXPECT_TRUE(modXml::SetXmlValue(doc.DocumentElement(), "project/title", "New"));
  EXPECT_EQ(modXml::GetXmlText(doc, "project.title", ""), "New");
  EXPECT_FALSE(modXml::SetXmlValue(doc.DocumentElement(), "project/none", "x"));
  EXPECT_FALSE(modXml::SetXmlValue(doc.DocumentElement(), "((", "x"));
}

TEST(XmlUtils, SaveFormattedPutsEachTagOnItsOwnLine) {
  testsupport::TempDir dir;
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<project ver=\"8.0\"><title>a\tb</title><index><item pos=\"0\">x</item></index></project>"));
  ASSERT_TRUE(modXml::SaveXmlFormatted(doc, dir.File("p.zqp")));
  EXPECT_EQ(dir.Read("p.zqp"),
            "<project ver=\"8.0\">\r\n<title>ab</title>\r\n<index>\r\n<item pos=\"0\">x</item>\r\n</index>\r\n</project>");
  plat::XmlDocument back;
  ASSERT_TRUE(back.Load(dir.File("p.zqp")));
  EXPECT_EQ(modXml::GetXmlText(back, "index.item", ""), "x");
}

TEST(XmlUtils, RootAttribute) {
  testsupport::TempDir dir;
  EXPECT_EQ(modZqpXml::GetXmlRootAttr(dir.Write("a.zqp", "<project ver=\"8.1\" x=\"y\"/>")), "8.1");
  EXPECT_EQ(modZqpXml::GetXmlRootAttr(dir.Write("b.zqp", "<project/>")), "");
  EXPECT_EQ(modZqpXml::GetXmlRootAttr(dir.Write("c.zqp", "<project ver=")), "");
  EXPECT_EQ(modZqpXml::GetXmlRootAttr(dir.File("missing.zqp")), "");
}

TEST(Config, VersionFromDefaultZqp) {
  {
    ProgramDir p;
    p.dir.Write("default.zqp", "<project ver=\"8.2.1\"><title/></project>");
    EXPECT_TRUE(modConfig::LoadConfig());
    EXPECT_EQ(modConfig::GetConfigVersion(), std::optional<std::string>("8.2.1"));
  }
  for (const char* bad : {"", "<project", "<project/>", "not xml at all"}) {
    ProgramDir p;
    p.dir.Write("default.zqp", bad);
    EXPECT_FALSE(modConfig::GetConfigVersion().has_value()) << bad;
    EXPECT_TRUE(modConfig::LoadConfig());  // tried once: not loaded again
  }
  ProgramDir none;
  EXPECT_FALSE(modConfig::LoadConfig());
  EXPECT_FALSE(modConfig::GetConfigVersion().has_value());
}

TEST(Config, ServerSettings) {
  ScopedSettingsHome home;
  ProgramDir p;
  std::string server, account, password, folderID, folderName;
  EXPECT_FALSE(modConfig::GetServerSettings(server, account, password, folderID, folderName));
  EXPECT_EQ(server, "");
  EXPECT_EQ(folderID, "1");
  EXPECT_EQ(folderName, "test");

  modEncoder::SaveEncodedSetting("configure", "account", "teacher");
  EXPECT_FALSE(modConfig::GetServerSettings(server, account, password, folderID, folderName));
  EXPECT_EQ(account, "teacher");

  p.dir.Write("zq_customize.ini", "[upload]\r\nurl=https://courses.example.org\r\n");
  modEncoder::SaveEncodedSetting("configure", "password", "pw-1");
  EXPECT_TRUE(modConfig::GetServerSettings(server, account, password, folderID, folderName));
  EXPECT_EQ(server, "courses.example.org");
  EXPECT_TRUE(modGlobal::UseHttps);
  EXPECT_EQ(password, "pw-1");

  modEncoder::SaveEncodedSetting("configure", "serverIP", "  http://10.0.0.5/lms ");
  modEncoder::SaveEncodedSetting("configure", "folderName", "Kurs \xC3\xA4");
  EXPECT_TRUE(modConfig::GetServerSettings(server, account, password, folderID, folderName));
  EXPECT_EQ(server, "10.0.0.5/lms");
  EXPECT_FALSE(modGlobal::UseHttps);
  EXPECT_EQ(folderName, "Kurs \xC3\xA4");
}
