#include "plat/xml/xml_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

std::string Nested(int levels, const std::string& inner = "t") {
  std::string s;
  s.reserve(static_cast<size_t>(levels) * 7 + inner.size());
  for (int i = 0; i < levels; ++i) s += "<a>";
  s += inner;
  for (int i = 0; i < levels; ++i) s += "</a>";
  return s;
}

TEST(XmlDocument, DeepDocumentsAreRefusedWithoutACrash) {
  testsupport::TempDir dir;
  // A recursive walk needs one stack frame per level: this many overflow it.
  const std::string deep = Nested(400000);
  XmlDocument doc;
  EXPECT_FALSE(doc.Load(dir.Write("deep.xml", deep)));
  EXPECT_FALSE(doc.DocumentElement());
  EXPECT_FALSE(doc.LoadXml(deep));
  // 256 levels of nodes, texts included, are the limit.
  EXPECT_FALSE(doc.LoadXml(Nested(256)));
  // Up to it a document loads, and its text is collected whole.
  ASSERT_TRUE(doc.LoadXml("<r>" + Nested(253, "x<b>y</b><![CDATA[z]]>") + "<c>w</c></r>"));
  EXPECT_EQ(plat::NodeText(doc.DocumentElement()), "xyzw");
}

TEST(XmlDocument, TextOfADeepTreeIsCollectedWithoutRecursion) {
  // Built in memory: no document that deep passes the loader.
  pugi::xml_document doc;
  pugi::xml_node n = doc.append_child("r");
  for (int i = 0; i < 400000; ++i) n = n.append_child("a");
  n.append_child(pugi::node_pcdata).set_value("end");
  EXPECT_EQ(plat::NodeText(doc.document_element()), "end");
}

TEST(XmlDocument, TextOfANodeIsCollectedInDocumentOrder) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<r>1<a>2<b>3</b><!-- no -->4</a><c/><d>5<e><f>6</f></e></d>7</r>"));
  EXPECT_EQ(plat::NodeText(doc.DocumentElement()), "1234567");
  EXPECT_EQ(plat::NodeText(doc.DocumentElement().child("a")), "234");
  EXPECT_EQ(plat::NodeText(doc.DocumentElement().child("c")), "");
  EXPECT_EQ(plat::NodeText(doc.DocumentElement().child("d").child("e")), "6");
}

TEST(XmlDocument, OversizedFileIsNotRead) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("big.xml", "<r>x</r>");
  ASSERT_EQ(::truncate(path.c_str(), off_t{65} << 20), 0);  // sparse: no disk used
  XmlDocument doc;
  EXPECT_FALSE(doc.Load(path));
}
