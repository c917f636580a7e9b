#include "appbase/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/xml_utils.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "tests/support/temp_dir.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

struct Item {
  std::string title, pos, recdate, url;
};

std::string Items(const std::vector<Item>& items) {
  std::string s;
  for (const Item& i : items) {
    s += "<item><title>" + i.title + "</title><recdate>" + i.recdate + "</recdate><pos>" + i.pos + "</pos>";
    if (!i.url.empty()) s += "<url>" + i.url + "</url>";
    s += "</item>";
  }
  return s;
}

struct ZqpShape {
  std::string ver = "8.0";
  std::string videoBitrate = "96";
  std::string videoSize = "160x120";
  bool showcursor = true;
  bool norvinfo = true;
  std::string duration = "01:00";
  std::vector<Item> items = {{"Intro", "0", "2026/1/2 10:00:00", ""}, {"Next", "5000", "2026/1/2 10:01:00", ""}};
};

std::string Zqp(const ZqpShape& z) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqproject ver=\"" + z.ver + "\"><project>";
  s += "<abstract><title>Lesson</title><author>A. Teacher</author><manager>M</manager><company>C</company>"
       "<category>Cat</category><keywords>k1 k2</keywords><comments>none</comments></abstract>";
  s += "<configure><template>default</template><photo size=\"160x120\">photo.gif</photo>"
       "<sound volume=\"3\"></sound>";
  if (z.showcursor) s += "<showcursor>0</showcursor>";
  s += "<realcursor>1</realcursor><profile><audio><bitrate> 32 </bitrate></audio><video><bitrate>" +
       z.videoBitrate + "</bitrate><size>" + z.videoSize +
       "</size><preview>0</preview></video><screen><size>1920x1080</size><name>&amp;H3A0031003A00</name>"
       "</screen></profile></configure>";
  if (z.norvinfo)
    s += "<norvinfo><server><url> srv.example </url><folderID>12</folderID><contentID>34</contentID></server>"
         "</norvinfo>";
  s += "<index duration=\"" + z.duration + "\" type=\"OL\">" + Items(z.items) + "</index>";
  s += "</project></zqproject>";
  return s;
}

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::OverrideProgramFolder(program_.path());
    modLanguage::ResetLanguageFile();
    modGlobal::ProjectFolder = dir_.path();
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
    modGlobal::ProjectFolder.clear();
  }
  std::string Write(const std::string& text) { return dir_.Write("project.zqp", text); }

  testsupport::TempDir dir_, program_;
};

TEST_F(ProjectFileTest, VersionsOtherThanEightAreRefusedQuietly) {
  struct Case {
    const char* ver;
    bool loads;
    size_t prompts;
  } cases[] = {{"7.5", false, 0}, {"9.0", false, 0}, {"8.1", true, 0}, {"8", true, 0}, {"x8", false, 1}};
  for (const Case& c : cases) {
    ZqpShape z;
    z.ver = c.ver;
    const std::string before = Zqp(z);
    MessageCapture msgs({ui::vbOK});
    CProjectFile p;
    EXPECT_EQ(p.Load(Write(before)), c.loads) << c.ver;
    EXPECT_EQ(msgs.shown.size(), c.prompts) << c.ver;
    if (c.prompts) {
      EXPECT_EQ(msgs.shown[0].title, "Load project.zqp");
      EXPECT_NE(msgs.shown[0].text.find("set default value"), std::string::npos);
    }
    EXPECT_EQ(dir_.Read("project.zqp"), before) << "a refused project is not rewritten";
  }
}

TEST_F(ProjectFileTest, NotWellFormedAsksTwiceWithOkAndOnceWithCancel) {
  const std::string path = Write("<zqproject ver=\"8.0\"><project>");
  {
    MessageCapture msgs({ui::vbOK, ui::vbOK});
    CProjectFile p;
    EXPECT_FALSE(p.Load(path));
    EXPECT_EQ(msgs.shown.size(), 2u);
  }
  {
    MessageCapture msgs({ui::vbCancel});
    CProjectFile p;
    EXPECT_FALSE(p.Load(path));
    EXPECT_EQ(msgs.shown.size(), 1u);
  }
  MessageCapture none;
  CProjectFile p;
  EXPECT_FALSE(p.Load(dir_.File("missing.zqp")));
  EXPECT_TRUE(none.shown.empty());
}

// A title nested 400 000 levels deep (a recursive text walk overflows the
// stack on it) is a malformed file like any other, and the project beside
// it in the same shape but flat still loads.
TEST_F(ProjectFileTest, DeeplyNestedFileIsMalformedNotACrash) {
  std::string deep;
  for (int i = 0; i < 400000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 400000; ++i) deep += "</b>";
  std::string text = Zqp(ZqpShape{});
  const std::string flat = text;
  text.replace(text.find("<title>Lesson</title>"), 21, "<title>" + deep + "</title>");
  {
    MessageCapture msgs({ui::vbOK, ui::vbOK});
    CProjectFile p;
    EXPECT_FALSE(p.Load(Write(text)));
    EXPECT_EQ(msgs.shown.size(), 2u) << "asked as for any file that is not well formed";
  }
  MessageCapture none;
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(flat)));
  EXPECT_EQ(p.title, "Lesson");
  EXPECT_TRUE(none.shown.empty());
}

TEST_F(ProjectFileTest, ReadsEveryFieldAndTrimsTheProfile) {
  MessageCapture msgs;
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp({}))));
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(p.version, "8.0");
  EXPECT_EQ(p.title, "Lesson");
  EXPECT_EQ(p.Author, "A. Teacher");
  EXPECT_EQ(p.Keywords, "k1 k2");
  EXPECT_EQ(p.PhotoSize, "160x120");
  EXPECT_EQ(p.SoundFile, "");
  EXPECT_EQ(p.SoundVolume, "3");
  EXPECT_EQ(p.ShowCursor, "0");
  EXPECT_EQ(p.RealCursor, "1");
  EXPECT_EQ(p.AudioBitRate, "32");
  EXPECT_EQ(p.MaxScreenSize, "1920x1080");
  EXPECT_EQ(p.ScreenName, ":1:");
  EXPECT_EQ(p.NorvServerUrl, "srv.example");
  EXPECT_EQ(p.NorvServerContentID, "34");
  EXPECT_EQ(p.IndexType, "OL");
  EXPECT_EQ(p.duration(), 60000);
  ASSERT_EQ(p.IndexItem.size(), 2u);
  EXPECT_EQ(p.IndexItem[1].title, "Next");
  EXPECT_EQ(p.IndexItem[1].pos, "5000");
  EXPECT_EQ(p.IndexItem[1].RecDate, "2026/1/2 10:01:00");
}

TEST_F(ProjectFileTest, BitrateAndSizeRepairsAreSavedAtOnce) {
  struct Case {
    const char* bitrate;
    const char* size;
    const char* wantBitrate;
    const char* wantSize;
  } cases[] = {
      {"128", "240x180", "192", "240x180"}, {"128", "320x240", "320", "320x240"}, {"128", "", "96", ""},
      {"320", "640x480", "96", "160x120"},  {"192", "240x180", "192", "240x180"},
  };
  for (const Case& c : cases) {
    ZqpShape z;
    z.videoBitrate = c.bitrate;
    z.videoSize = c.size;
    const std::string before = Zqp(z);
    CProjectFile p;
    ASSERT_TRUE(p.Load(Write(before)));
    EXPECT_EQ(p.VideoBitRate, c.wantBitrate) << c.bitrate << " " << c.size;
    EXPECT_EQ(p.videoSize, c.wantSize);
    const bool repaired = std::string(c.bitrate) != c.wantBitrate;
    const std::string after = dir_.Read("project.zqp");
    EXPECT_EQ(after != before, repaired) << c.bitrate << " " << c.size;
    if (repaired) {
      EXPECT_NE(after.find(std::string("<bitrate>") + c.wantBitrate + "</bitrate>"), std::string::npos);
    }
  }
}

TEST_F(ProjectFileTest, OutOfOrderEntryAsksAndIsDroppedWithOk) {
  ZqpShape z;
  z.items = {{"a", "0", "d", ""}, {"b", "5000", "d", ""}, {"c", "3000", "d", ""}, {"d", "4000", "d", ""}};
  {
    MessageCapture msgs({ui::vbOK});
    CProjectFile p;
    ASSERT_TRUE(p.Load(Write(Zqp(z))));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_NE(msgs.shown[0].text.find("index.item(3).pos"), std::string::npos);
    ASSERT_EQ(p.IndexItem.size(), 3u);
    EXPECT_EQ(p.IndexItem[2].title, "d");  // compared against 3000, not 5000
    // Saved with the three kept entries (4000 after 5000 stays out of order).
    plat::XmlDocument saved;
    ASSERT_TRUE(saved.Load(dir_.File("project.zqp")));
    std::vector<std::string> pos;
    for (pugi::xml_node i : saved.DocumentElement().child("project").child("index").children("item"))
      pos.push_back(i.child("pos").text().get());
    EXPECT_EQ(pos, (std::vector<std::string>{"0", "5000", "4000"}));
  }
  MessageCapture msgs({ui::vbCancel});
  CProjectFile p;
  EXPECT_FALSE(p.Load(Write(Zqp(z))));
}

TEST_F(ProjectFileTest, UrlIsKeptOnlyForInsertedPages) {
  ZqpShape z;
  z.items = {{"a", "0", "d", "http://x/1"}, {"page", "-1", "d", "http://x/page"}, {"b", "2000", "d", "http://x/2"}};
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp(z))));
  ASSERT_EQ(p.IndexItem.size(), 3u);
  EXPECT_EQ(p.IndexItem[0].Url, "");
  EXPECT_EQ(p.IndexItem[1].Url, "http://x/page");
  EXPECT_EQ(p.IndexItem[2].Url, "");
}

TEST_F(ProjectFileTest, EveryFieldRoundTrips) {
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp({}))));
  p.title = "T\tit\vle";
  p.Author = "Au";
  p.Manager = "Ma";
  p.company = "Co & Sons";
  p.Category = "Ca";
  p.Keywords = "<k>";
  p.Comments = "Cm";
  p.AudioBitRate = "48";
  p.VideoBitRate = "320";
  p.videoSize = "320x240";
  p.VideoPreview = "1";
  p.MaxScreenSize = "1364x768";
  p.ScreenName = "\\\\.\\DISPLAY2";
  p.template_ = "blue";
  p.PhotoSize = "240x180";
  p.PhotoFile = "me.jpg";
  p.SoundVolume = "5";
  p.SoundFile = "music.mp3";
  p.ShowCursor = "1";
  p.RealCursor = "0";
  p.NorvServerUrl = "https://s";
  p.NorvServerFolderID = "7";
  p.NorvServerContentID = "8";
  p.IndexType = "UL";
  p.set_duration(61500);
  p.RemoveIndex(-99);
  p.AddIndex("one", "0", "d1", "", "", "", false, 0);
  p.AddIndex("page", "-1", "d2", "http://p", "", "", false, 0);
  p.IndexItem.back().size = "800x600";
  p.AddIndex("two", "3000", "d3", "", "", "", false, 0);
  ASSERT_TRUE(p.Save(""));

  CProjectFile b;
  ASSERT_TRUE(b.Load(dir_.File("project.zqp")));
  EXPECT_EQ(b.title, "Title");
  EXPECT_EQ(b.Author, p.Author);
  EXPECT_EQ(b.Manager, p.Manager);
  EXPECT_EQ(b.company, p.company);
  EXPECT_EQ(b.Category, p.Category);
  EXPECT_EQ(b.Keywords, p.Keywords);
  EXPECT_EQ(b.Comments, p.Comments);
  EXPECT_EQ(b.AudioBitRate, p.AudioBitRate);
  EXPECT_EQ(b.VideoBitRate, p.VideoBitRate);
  EXPECT_EQ(b.videoSize, p.videoSize);
  EXPECT_EQ(b.VideoPreview, p.VideoPreview);
  EXPECT_EQ(b.MaxScreenSize, p.MaxScreenSize);
  EXPECT_EQ(b.ScreenName, p.ScreenName);
  EXPECT_EQ(b.template_, p.template_);
  EXPECT_EQ(b.PhotoSize, p.PhotoSize);
  EXPECT_EQ(b.PhotoFile, p.PhotoFile);
  EXPECT_EQ(b.SoundVolume, p.SoundVolume);
  EXPECT_EQ(b.SoundFile, p.SoundFile);
  EXPECT_EQ(b.ShowCursor, p.ShowCursor);
  EXPECT_EQ(b.RealCursor, p.RealCursor);
  EXPECT_EQ(b.NorvServerUrl, p.NorvServerUrl);
  EXPECT_EQ(b.NorvServerFolderID, p.NorvServerFolderID);
  EXPECT_EQ(b.NorvServerContentID, p.NorvServerContentID);
  EXPECT_EQ(b.IndexType, "UL");
  EXPECT_EQ(b.duration(), 61500);
  ASSERT_EQ(b.IndexItem.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.IndexItem[i].title, p.IndexItem[i].title);
    EXPECT_EQ(b.IndexItem[i].pos, p.IndexItem[i].pos);
    EXPECT_EQ(b.IndexItem[i].RecDate, p.IndexItem[i].RecDate);
    EXPECT_EQ(b.IndexItem[i].Url, p.IndexItem[i].Url);
    EXPECT_EQ(b.IndexItem[i].size, p.IndexItem[i].size);
  }
  // A second save of the loaded project gives the same file.
  const std::string first = dir_.Read("project.zqp");
  ASSERT_TRUE(b.Save(""));
  EXPECT_EQ(dir_.Read("project.zqp"), first);
}

TEST_F(ProjectFileTest, SavedLayoutIndexLastOneTagPerLineNorvinfoAdded) {
  ZqpShape z;
  z.norvinfo = false;
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp(z))));
  EXPECT_EQ(p.NorvServerUrl, "");
  EXPECT_EQ(p.NorvServerContentID, "0");
  ASSERT_TRUE(p.Save(""));
  const std::string text = dir_.Read("project.zqp");
  EXPECT_EQ(text.find("><"), std::string::npos) << text;
  EXPECT_NE(text.find("</comments>\r\n</abstract>"), std::string::npos);
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(dir_.File("project.zqp")));
  pugi::xml_node project = doc.DocumentElement().child("project");
  EXPECT_STREQ(project.last_child().name(), "index");
  EXPECT_STREQ(project.last_child().previous_sibling().name(), "norvinfo");
  EXPECT_STREQ(project.child("norvinfo").child("server").child("contentID").text().get(), "0");
  pugi::xml_node index = project.child("index");
  EXPECT_STREQ(index.first_attribute().name(), "duration");
  EXPECT_STREQ(index.first_attribute().next_attribute().name(), "type");
  EXPECT_FALSE(Exists(dir_.File("project.zqp.tmp")));
}

TEST_F(ProjectFileTest, CheckIndexPosDropsEntriesAtOrPastTheDuration) {
  struct Case {
    const char* duration;
    bool check;
    size_t written;
  } cases[] = {{"01:00", true, 2}, {"01:00", false, 3}, {"00:00", true, 3}};
  for (const Case& c : cases) {
    ZqpShape z;
    z.duration = c.duration;
    z.items = {{"a", "0", "d", ""}, {"b", "59999", "d", ""}, {"c", "60000", "d", ""}};
    CProjectFile p;
    ASSERT_TRUE(p.Load(Write(Zqp(z))));
    EXPECT_TRUE(p.CheckIndexPos);
    p.CheckIndexPos = c.check;
    ASSERT_TRUE(p.Save(""));
    EXPECT_EQ(p.IndexItem.size(), c.written) << c.duration << " " << c.check;
    CProjectFile b;
    ASSERT_TRUE(b.Load(dir_.File("project.zqp")));
    EXPECT_EQ(b.IndexItem.size(), c.written) << c.duration << " " << c.check;
  }
}

TEST_F(ProjectFileTest, PlayerCopyHasNoProjectLevelAndLaterSaveKeepsIt) {
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp({}))));
  ASSERT_TRUE(p.SaveToXml(dir_.File("project.xml")));
  plat::XmlDocument xml;
  ASSERT_TRUE(xml.Load(dir_.File("project.xml")));
  pugi::xml_node root = xml.DocumentElement();
  EXPECT_FALSE(root.child("project"));
  EXPECT_TRUE(root.child("abstract"));
  EXPECT_TRUE(root.child("index").child("item"));
  EXPECT_STREQ(root.child("configure").child("profile").child("screen").child("size").text().get(), "1920x1080");

  p.title = "After";
  ASSERT_TRUE(p.Save(""));
  plat::XmlDocument zqp;
  ASSERT_TRUE(zqp.Load(dir_.File("project.zqp")));
  EXPECT_STREQ(zqp.DocumentElement().child("project").child("abstract").child("title").text().get(), "After");
  EXPECT_FALSE(zqp.DocumentElement().child("abstract"));
}

TEST_F(ProjectFileTest, MissingShowCursorCopiesTheCursorScript) {
  ASSERT_EQ(::mkdir(program_.File("encfiles").c_str(), 0755), 0);
  program_.Write("encfiles/zqc.js", "// cursor");
  ZqpShape z;
  z.showcursor = false;
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(Zqp(z))));
  EXPECT_EQ(p.ShowCursor, "1");
  EXPECT_EQ(dir_.Read("zqc.js"), "// cursor");
  EXPECT_TRUE(modXml::SelectNodeByPath(p.Document(), "project.configure.showcursor"));
}

TEST_F(ProjectFileTest, AddAndRemoveIndex) {
  CProjectFile p;
  p.AddIndex("a", "0", "", "", "", "", false, 0);
  p.AddIndex("b", "1", "", "", "", "", false, 5);
  p.AddIndex("first", "2", "", "", "", "", true, 1);
  p.AddIndex("mid", "3", "", "", "", "", false, 3);
  std::vector<std::string> titles;
  for (const CIndexItem& i : p.IndexItem) titles.push_back(i.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"first", "a", "mid", "b"}));
  EXPECT_TRUE(p.IndexItem[0].Selected);
  p.SetLastItem("last", "9", "dd", "", "x", "y", true);
  EXPECT_EQ(p.IndexItem[3].title, "last");
  EXPECT_EQ(p.IndexItem[3].pos, "9");
  p.RemoveIndex(2);
  EXPECT_EQ(p.IndexItem[1].title, "mid");
  p.RemoveIndex(7);
  EXPECT_EQ(p.IndexItem.size(), 3u);
  p.RemoveIndex(-99);
  EXPECT_TRUE(p.IndexItem.empty());
}

TEST_F(ProjectFileTest, FailedWriteKeepsTheOldFile) {
  const std::string before = Zqp({});
  CProjectFile p;
  ASSERT_TRUE(p.Load(Write(before)));
  {
    // The target cannot be replaced: the new text waits in ".tmp".
    ASSERT_EQ(::mkdir(dir_.File("taken").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir_.File("taken/inside").c_str(), 0755), 0);
    MessageCapture msgs;
    EXPECT_FALSE(p.Save(dir_.File("taken")));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Save 'project.zqp' error! The updated project is saved as 'project.zqp.tmp'");
    EXPECT_TRUE(Exists(dir_.File("taken.tmp")));
  }
  MessageCapture msgs;
  EXPECT_FALSE(p.Save(dir_.File("no/such/folder/project.zqp")));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Save 'project.zqp' error!");
  EXPECT_EQ(dir_.Read("project.zqp"), before);
}

// Project files come from anywhere: mutated ones load (every prompt answered
// OK) without a crash, and one that loads saves to a file that loads again.
TEST_F(ProjectFileTest, MutatedFilesLoadSaveAndLoadAgain) {
  ZqpShape z;
  z.items = {{"a", "0", "d", ""}, {"p", "-1", "d", "http://x"}, {"b", "5000", "d", ""}};
  const std::string base = Zqp(z);
  static const char kInteresting[] = "<>/=\"&;![]-0123456789.: \r\n";
  std::mt19937 rng(1234);
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string s = base;
    for (int e = 0, edits = 1 + static_cast<int>(rng() % 2); e < edits; ++e) {
      const size_t at = rng() % (s.size() + 1);
      switch (rng() % 3) {
        case 0:
          if (at < s.size()) s.erase(at, 1 + rng() % 12);
          break;
        case 1:
          s.insert(at, 1, kInteresting[rng() % (sizeof kInteresting - 1)]);
          break;
        default:
          s.insert(at, 1, static_cast<char>(rng() & 0xFF));
      }
    }
    MessageCapture msgs(std::vector<int>(64, ui::vbOK));
    CProjectFile p;
    if (!p.Load(Write(s))) continue;
    ++loaded;
    p.CheckIndexPos = false;
    ASSERT_TRUE(p.Save("")) << s;
    CProjectFile back;
    ASSERT_TRUE(back.Load(dir_.File("project.zqp"))) << s;
    EXPECT_LE(back.IndexItem.size(), p.IndexItem.size()) << s;
  }
  EXPECT_GT(loaded, 20) << "the save path is exercised";
}

}  // namespace
