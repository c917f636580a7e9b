#include "plat/xml/xml_document.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using plat::XmlDocument;

TEST(XmlDocument, LoadSelectAndSaveRoundTrip) {
  testsupport::TempDir dir;
  std::string path = dir.Write("p.zqp", "<?xml version=\"1.0\"?><project ver=\"8.0\"><title>A <b>b</b> c</title>"
                                        "<index><item pos=\"0\"/></index></project>");
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(path));
  EXPECT_STREQ(doc.DocumentElement().name(), "project");
  EXPECT_EQ(plat::NodeText(plat::SelectSingleNode(doc.DocumentElement(), "title")), "A b c");
  EXPECT_STREQ(plat::SelectSingleNode(doc.DocumentElement(), "index/item").attribute("pos").value(), "0");
  EXPECT_FALSE(plat::SelectSingleNode(doc.DocumentElement(), "index/["));  // bad expression: no node

  ASSERT_TRUE(plat::SetNodeText(plat::SelectSingleNode(doc.DocumentElement(), "title"), "new & <t>"));
  ASSERT_TRUE(doc.Save(dir.File("out.zqp")));
  XmlDocument again;
  ASSERT_TRUE(again.Load(dir.File("out.zqp")));
  EXPECT_EQ(plat::NodeText(again.DocumentElement().child("title")), "new & <t>");
  EXPECT_EQ(again.Xml().find("<?xml"), 0u);  // the declaration is kept
}

TEST(XmlDocument, BadInputLeavesAnEmptyDocument) {
  testsupport::TempDir dir;
  XmlDocument doc;
  EXPECT_FALSE(doc.Load(dir.File("missing.xml")));
  EXPECT_FALSE(doc.Load(dir.Write("bad.xml", "<a><b></a>")));
  EXPECT_FALSE(doc.DocumentElement());
  EXPECT_FALSE(doc.LoadXml(""));
  EXPECT_FALSE(doc.LoadXml(std::string("\0\xff<<", 4)));
  EXPECT_FALSE(doc.Save(dir.File("never.xml")));
}

TEST(XmlDocument, Utf16FileWithBomLoads) {
  testsupport::TempDir dir;
  std::string bytes = "\xFF\xFE";
  for (char c : std::string("<r a=\"1\">x</r>")) bytes += c, bytes += '\0';
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(dir.Write("u16.xml", bytes)));
  EXPECT_EQ(plat::NodeText(doc.DocumentElement()), "x");
}
