#include "appbase/older_project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "tests/support/temp_dir.h"

namespace {

struct Box {
  std::string title, text;
};

// An older project file of an edition; the fields are the file's texts.
struct OldProject {
  int edition = 7;
  std::string version;  // empty: the edition's own
  std::string videoBitrate = "96", videoSize = "160x120";
  bool showcursor = true, indexType = true;
  std::string duration = "01:00";
  std::vector<std::string> items;  // <item> bodies

  std::string Xml() const {
    const std::string ver = version.empty() ? std::to_string(edition) + ".0.2" : version;
    std::string audio = "<samplerate> 22050 </samplerate>";
    if (edition == 7) audio += "<bitrate> 48 </bitrate><codec>OGG</codec>";
    std::string profile = "<audio>" + audio + "</audio><video><bitrate>" + videoBitrate + "</bitrate><size>" +
                          videoSize + "</size><preview>1</preview></video>";
    if (edition != 5) profile += "<screen><size> 1024x768 </size></screen>";
    std::string body =
        "<abstract><title>Old\ttitle</title><author>Ann</author><manager>M</manager><company>C</company>"
        "<category>K</category><keywords>W</keywords><comments>none</comments></abstract>"
        "<configure><template>outline</template><photo size=\"120x90\">me.gif</photo><sound volume=\"5\">s.mp3</sound>" +
        std::string(showcursor ? "<showcursor>0</showcursor>" : "") + "<profile>" + profile + "</profile></configure>" +
        "<index duration=\"" + duration + "\"" + (indexType ? " type=\"TR\"" : "") + ">";
    for (const std::string& i : items) body += "<item>" + i + "</item>";
    body += "</index>";
    if (edition != 5) body = "<project>" + body + "</project>";
    return "<?xml version=\"1.0\"?><zqproject ver=\"" + ver + "\">" + body + "</zqproject>";
  }
};

std::string Item(const std::string& title, const std::string& pos, const std::string& url = "") {
  return "<title>" + title + "</title><pos>" + pos + "</pos><recdate>2009/3/1</recdate>" +
         (url.empty() ? "" : "<url>" + url + "</url>");
}

class OlderProject : public testing::Test {
 protected:
  void SetUp() override {
    std::string zqp;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(BRV_SOURCE_DIR) + "/data/default.zqp", zqp));
    program.Write("default.zqp", zqp);
    plat::OverrideProgramFolder(program.path());
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      boxes.push_back({r.title, r.text});
      ui::DialogAnswer a;
      a.result = ui::vbOK;
      return a;
    });
  }
  void TearDown() override {
    ui::SetDialogScript({});
    plat::OverrideProgramFolder("");
  }
  bool Load(const OldProject& p) {
    const std::string file = dir.Write("project.zqp", p.Xml());
    return p.edition == 5 ? older.Load_B5(file) : p.edition == 6 ? older.Load_B6(file) : older.Load_Q7(file);
  }
  testsupport::TempDir program, dir;
  std::vector<Box> boxes;
  CProjectFile cvt;
  appbase::OlderProjectFile older{cvt};
};

TEST_F(OlderProject, CameraSettingsComeIntoTheAcceptedSets) {
  struct Case {
    int edition;
    std::string bitrate, size, wantBitrate, wantSize;
  } cases[] = {
      {5, "500", "640x480", "96", "160x120"},
      {6, "128", "240x180", "192", "240x180"},
      {7, "128", "320x240", "320", "320x240"},
      {7, "77", "", "96", ""},
      {6, "192", "160x120", "192", "160x120"},
  };
  for (const Case& c : cases) {
    OldProject p;
    p.edition = c.edition;
    p.videoBitrate = c.bitrate;
    p.videoSize = c.size;
    ASSERT_TRUE(Load(p)) << c.edition << " " << c.bitrate;
    EXPECT_EQ(cvt.VideoBitRate, c.wantBitrate) << c.edition << " " << c.bitrate << " " << c.size;
    EXPECT_EQ(cvt.videoSize, c.wantSize) << c.edition << " " << c.bitrate << " " << c.size;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OlderProject, EachEditionReadsItsOwnTree) {
  for (int edition : {5, 6, 7}) {
    OldProject p;
    p.edition = edition;
    cvt.MaxScreenSize = "kept";
    cvt.AudioBitRate = "0";
    ASSERT_TRUE(Load(p)) << edition;
    EXPECT_EQ(cvt.version, std::to_string(edition) + ".0.2");
    EXPECT_EQ(cvt.title, "Old\ttitle");
    EXPECT_EQ(cvt.Comments, "none");
    EXPECT_EQ(cvt.template_, "outline");
    EXPECT_EQ(cvt.PhotoFile, "me.gif");
    EXPECT_EQ(cvt.PhotoSize, "120x90");
    EXPECT_EQ(cvt.SoundFile, "s.mp3");
    EXPECT_EQ(cvt.SoundVolume, "5");
    EXPECT_EQ(cvt.ShowCursor, "0");
    EXPECT_EQ(older.AudioSampleRate, "22050") << "trimmed";
    EXPECT_EQ(cvt.AudioBitRate, edition == 7 ? "48" : "32") << edition;
    EXPECT_EQ(cvt.MaxScreenSize, edition == 5 ? "kept" : "1024x768") << edition;
    EXPECT_EQ(cvt.VideoPreview, "1");
    EXPECT_EQ(cvt.IndexType, "TR");
    EXPECT_EQ(cvt.DurationText(), "01:00");
  }
}

TEST_F(OlderProject, OptionalPartsTakeTheirDefaults) {
  OldProject p;
  p.showcursor = false;
  p.indexType = false;
  ASSERT_TRUE(Load(p));
  EXPECT_EQ(cvt.ShowCursor, "1");
  EXPECT_EQ(cvt.IndexType, "OL");
  EXPECT_TRUE(modXml::SelectNodeByPath(cvt.Document(), "project.configure.showcursor"))
      << "the loaded document gains the element";
}

TEST_F(OlderProject, IndexEntriesKeepTheirPositionsAndUrls) {
  OldProject p;
  p.items = {Item("a", "0"), Item("b", "5000"), Item("page", "-1", "http://x/p.html"), Item("c", "9000")};
  ASSERT_TRUE(Load(p));
  ASSERT_EQ(cvt.IndexItem.size(), 4u);
  EXPECT_EQ(cvt.IndexItem[1].pos, "5000");
  EXPECT_EQ(cvt.IndexItem[2].pos, "-1");
  EXPECT_EQ(cvt.IndexItem[2].Url, "http://x/p.html");
  EXPECT_EQ(cvt.IndexItem[3].Url, "");
  EXPECT_EQ(cvt.IndexItem[3].RecDate, "2009/3/1");
}

TEST_F(OlderProject, BrokenFilesFailWithTheStepThatFailed) {
  struct Case {
    OldProject p;
    std::string title, step;
  } cases[4];
  cases[0].p.items = {Item("a", "3000"), Item("b", "2000")};
  cases[0].title = "CZqpCvt.Load_Q7";
  cases[0].step = ": index.item(2).pos";
  cases[1].p.edition = 6;
  cases[1].p.items = {Item("a", "0"), Item("b", "five")};
  cases[1].title = "CZqpCvt.Load_B6";
  cases[1].step = ": index.item(2).pos";
  cases[2].p.edition = 5;
  cases[2].p.items = {"<title>x</title><pos>-1</pos><recdate>d</recdate>"};
  cases[2].title = "CZqpCvt.Load_B5";
  cases[2].step = ": index.item(1).url";
  cases[3].p.duration = "";
  cases[3].title = "CZqpCvt.Load_Q7";
  for (Case& c : cases) {
    boxes.clear();
    std::string xml = c.p.Xml();
    if (c.step.empty()) {
      // No screen size: the edition-7 tree lacks a required element.
      const size_t at = xml.find("<screen>");
      xml.erase(at, xml.find("</screen>") + 9 - at);
      c.step = ": Configure.profile.screen";
    }
    const std::string file = dir.Write("project.zqp", xml);
    const bool ok = c.p.edition == 5   ? older.Load_B5(file)
                    : c.p.edition == 6 ? older.Load_B6(file)
                                       : older.Load_Q7(file);
    EXPECT_FALSE(ok) << c.step;
    ASSERT_EQ(boxes.size(), 1u) << c.step;
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_TRUE(boxes[0].text.ends_with(c.step)) << boxes[0].text;
  }
}

TEST_F(OlderProject, EditionFiveRefusesAnotherVersionAndAMissingFileIsSilent) {
  OldProject p;
  p.edition = 5;
  p.version = "6.1";
  EXPECT_FALSE(Load(p));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Version unmatched!\nThis project's version is \"6.1\"");
  boxes.clear();
  EXPECT_FALSE(older.Load_Q7(dir.File("none.zqp")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OlderProject, SaveWritesTheCurrentFormatFromTheTemplate) {
  OldProject p;
  p.items = {Item("first\tone", "0"), Item("b", "59999"), Item("late", "60000"), Item("later", "70000")};
  ASSERT_TRUE(Load(p));
  cvt.version = "8.0";
  const std::string out = dir.File("new.zqp");
  ASSERT_TRUE(older.Save(out));
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
  ASSERT_EQ(cvt.IndexItem.size(), 2u) << "entries at or past the duration are set aside";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(out));
  EXPECT_EQ(modZqpXml::GetXmlRootAttr(out), "8.0");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.abstract.title", "?"), "Oldtitle");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.configure.template", "?"), "outline");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.configure.profile.audio.bitrate", "?"), "48");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.configure.profile.audio.codec", "?"), "Opus") << "template value kept";
  EXPECT_EQ(modXml::GetXmlText(doc, "project.configure.profile.screen.size", "?"), "1024x768");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.configure.realcursor", "?"), "0");
  EXPECT_EQ(modXml::GetXmlText(doc, "project.norvinfo.server.contentID", "?"), "0");
  EXPECT_EQ(*modXml::GetXmlAttr(doc, "project.index", "type"), "TR");
  EXPECT_EQ(*modXml::GetXmlAttr(doc, "project.index", "duration"), "01:00");
  std::vector<std::string> written;
  for (pugi::xml_node i : modXml::SelectNodeByPath(doc, "project.index").children("item"))
    written.push_back(std::string(i.child("title").text().get()) + "@" + i.child("pos").text().get());
  EXPECT_EQ(written, (std::vector<std::string>{"firstone@0", "b@59999"}));
  std::string text;
  ASSERT_TRUE(plat::ReadWholeFile(out, text));
  EXPECT_NE(text.find("<abstract>\r\n<title>"), std::string::npos) << "one tag per line";
}

TEST_F(OlderProject, SaveToXmlWritesTheLoadedDocumentWithoutItsProjectLevel) {
  OldProject p;
  p.items = {Item("a", "0")};
  ASSERT_TRUE(Load(p));
  const std::string out = dir.File("project.xml");
  ASSERT_TRUE(older.SaveToXml(out));
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(out));
  EXPECT_FALSE(modXml::SelectNodeByPath(doc, "project"));
  EXPECT_EQ(modXml::GetXmlText(doc, "abstract.author", "?"), "Ann");
  EXPECT_EQ(modXml::GetXmlText(doc, "configure.profile.audio.codec", "?"), "OGG") << "the loaded document";
  EXPECT_EQ(modXml::GetXmlText(doc, "configure.profile.audio.bitrate", "?"), " 48 ") << "not rewritten";
}

}  // namespace
