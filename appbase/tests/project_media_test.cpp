#include "appbase/project_media.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/project_file.h"
#include "core/format/media_exports.h"
#include "media_builder.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "tests/support/temp_dir.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string Zqp(const std::string& duration, const std::string& items) {
  return "<?xml version=\"1.0\"?><zqproject ver=\"8.0\"><project><abstract><title>L</title><author/><manager/>"
         "<company/><category/><keywords/><comments/></abstract><configure><template>default</template>"
         "<photo size=\"160x120\">photo.gif</photo><sound volume=\"3\"/><showcursor>1</showcursor>"
         "<realcursor>0</realcursor><profile><audio><bitrate>32</bitrate></audio><video><bitrate>96</bitrate>"
         "<size/><preview>0</preview></video><screen><size>64x48</size><name/></screen></profile></configure>"
         "<index duration=\"" +
         duration + "\" type=\"OL\">" + items + "</index></project></zqproject>";
}

std::string Item(const std::string& title, const std::string& pos, const std::string& url = "") {
  return "<item><title>" + title + "</title><recdate>d</recdate><pos>" + pos + "</pos>" +
         (url.empty() ? "" : "<url>" + url + "</url>") + "</item>";
}

// A project folder with media.zq holding key frames at 0, 1024 and 2048
// (length 3072) and the current project loaded from its project.zqp.
class ProjectMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    plat::OverrideProgramFolder(program_.path());
    modLanguage::ResetLanguageFile();
    program_.Write("res.xml", R"(<?xml version="1.0" encoding="UTF-8"?><texts><section name="frmCommon">
      <t name="msgZqpIndexErr">Removed:</t><t name="msgZqpDurationErr">Repair the length?</t>
      <t name="msgRepairSucceed">Repaired.</t><t name="msgFixProjErr">Repair failed</t></section></texts>)");
    modGlobal::ProjectFolder = dir_.path();
    modGlobal::MediaFile = dir_.File("media.zq");
    modMediaZq::ResetKeyFrameList();
    zqtest::RecordingLayout plan;
    plan.msPerKeyFrame = 1024;
    ASSERT_TRUE(zqtest::Recording(plan).WriteTo(modGlobal::MediaFile));
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
    modGlobal::ProjectFolder.clear();
    modGlobal::MediaFile.clear();
    modMediaZq::ResetKeyFrameList();
  }
  CProjectFile& Load(const std::string& text) {
    dir_.Write("project.zqp", text);
    CProjectFile& p = modGlobal::CurrentProject();
    EXPECT_TRUE(p.Load(dir_.File("project.zqp")));
    return p;
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> t;
    for (const CIndexItem& i : modGlobal::CurrentProject().IndexItem) t.push_back(i.title + "@" + i.pos);
    return t;
  }

  testsupport::TempDir dir_, program_;
};

TEST_F(ProjectMediaTest, KeyFrameListAndLastKeyFrame) {
  EXPECT_EQ(modMediaZq::GetKeyFrameList(modGlobal::MediaFile), " 0 1024 2048 ");
  EXPECT_EQ(modMediaZq::GetLastKeyFrameTime(), std::optional<int32_t>(2048));
  EXPECT_FALSE(Exists(dir_.File("media.key")));
  ASSERT_EQ(GenerateEmptyProject(dir_.File("empty.zq").c_str()), 0);
  modGlobal::MediaFile = dir_.File("empty.zq");
  EXPECT_EQ(modMediaZq::GetLastKeyFrameTime(), std::optional<int32_t>(-1));
  modGlobal::MediaFile = dir_.File("missing.zq");
  EXPECT_EQ(modMediaZq::GetLastKeyFrameTime(), std::optional<int32_t>(-1));
}

TEST_F(ProjectMediaTest, IsKeyFrameTimeAnswersFromTheCacheUntilRefreshed) {
  zqtest::RecordingLayout other;
  other.msPerKeyFrame = 1000;
  const std::string second = dir_.File("other.zq");
  ASSERT_TRUE(zqtest::Recording(other).WriteTo(second));
  EXPECT_TRUE(modMediaZq::IsKeyFrameTime(1024, false, modGlobal::MediaFile));
  EXPECT_TRUE(modMediaZq::IsKeyFrameTime(1024, false, second));
  EXPECT_FALSE(modMediaZq::IsKeyFrameTime(1000, false, second));
  EXPECT_FALSE(modMediaZq::IsKeyFrameTime(1024, true, second));
  EXPECT_TRUE(modMediaZq::IsKeyFrameTime(1000, false, modGlobal::MediaFile));
  EXPECT_FALSE(modMediaZq::IsKeyFrameTime(10, false, second)) << "whole numbers only, not a prefix";
}

TEST_F(ProjectMediaTest, RepairAddsTheFirstEntryRemovesOffKeyFramesAndBacksUp) {
  const std::string original = Zqp("00:03.072", Item("A", "1024") + Item("B", "1500") + Item("C", "2048"));
  Load(original);
  MessageCapture msgs;
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"----@0", "A@1024", "C@2048"}));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Removed:\nSlide 3 :  \"B\"\n");
  EXPECT_EQ(dir_.Read("project.zqp.__"), original);
  CProjectFile back;
  ASSERT_TRUE(back.Load(dir_.File("project.zqp")));
  ASSERT_EQ(back.IndexItem.size(), 3u);
  EXPECT_EQ(back.IndexItem[0].title, "----");
}

TEST_F(ProjectMediaTest, FirstEntryAt2000GainsTheOpeningEntry) {
  zqtest::RecordingLayout plan;
  plan.msPerKeyFrame = 2000;
  plan.keyFrames = 2;
  ASSERT_TRUE(zqtest::Recording(plan).WriteTo(modGlobal::MediaFile));
  const std::string original = Zqp("00:04", Item("page", "-1", "http://p") + Item("Start", "2000"));
  Load(original);
  MessageCapture msgs;
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"----@0", "page@-1", "Start@2000"}));
  EXPECT_FALSE(modGlobal::CurrentProject().IndexItem[0].RecDate.empty());
  EXPECT_EQ(dir_.Read("project.zqp.__"), original);
}

TEST_F(ProjectMediaTest, RepairNamesRemovedEntriesInOrderAndCutsLongTitles) {
  const std::string longTitle(60, 'x');
  Load(Zqp("00:03.072", Item("A", "0") + Item(longTitle, "100") + Item("page", "-1", "http://p") + Item("B", "2000") +
                            Item("C", "2048")));
  MessageCapture msgs;
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A@0", "page@-1", "C@2048"}));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Removed:\nSlide 2 :  \"" + std::string(50, 'x') + " ...\"\nSlide 4 :  \"B\"\n");
}

TEST_F(ProjectMediaTest, ConsistentOrPagesOnlyProjectIsLeftAlone) {
  for (const std::string& items : {Item("A", "0") + Item("B", "2048"), Item("p", "-1", "http://p")}) {
    const std::string text = Zqp("00:03.072", items);
    Load(text);
    MessageCapture msgs;
    EXPECT_TRUE(modMediaZq::RepairProjectIndex());
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(dir_.Read("project.zqp"), text);
    EXPECT_FALSE(Exists(dir_.File("project.zqp.__")));
  }
}

// Thousands of entries between key frames: the message lists what a screen
// shows and says how many more were removed; the entries on key frames stay.
TEST_F(ProjectMediaTest, ARepairOfThousandsListsAScreenfulAndCountsTheRest) {
  constexpr int kOff = 2000;
  std::string items = Item("A", "0");
  for (int i = 0; i < kOff; ++i)
    items += Item("t" + std::to_string(i), std::to_string(i < 1023 ? i + 1 : i + 2));  // 1024 is a key frame
  items += Item("C", "2048");
  Load(Zqp("00:03.072", items));
  MessageCapture msgs;
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A@0", "C@2048"}));
  ASSERT_EQ(msgs.shown.size(), 1u);
  const std::string& text = msgs.shown[0].text;
  size_t lines = 0, listed = 0;
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
  for (size_t at = 0; (at = text.find("\nSlide ", at)) != std::string::npos; ++at) ++listed;
  const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
  EXPECT_LE(static_cast<int>(lines) * lineHeight, screen) << lines << " lines of " << lineHeight << " px";
  ASSERT_GT(listed, 3u);
  EXPECT_EQ(text.rfind("Removed:\nSlide 2 :  \"t0\"\nSlide 3 :  \"t1\"\n", 0), 0u) << text.substr(0, 80);
  const std::string more = "... and " + std::to_string(kOff - listed) + " more\n";
  EXPECT_EQ(text.substr(text.size() - more.size()), more);
}

TEST_F(ProjectMediaTest, DurationMismatchAsksNoChangesNothingYesRepairs) {
  const std::string text = Zqp("00:03", Item("A", "0"));
  Load(text);
  {
    MessageCapture msgs({ui::vbNo});
    EXPECT_FALSE(modMediaZq::RepairProjectIndex());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Repair the length?");
    EXPECT_EQ(msgs.shown[0].buttons, ui::vbYesNo);
    EXPECT_EQ(dir_.Read("project.zqp"), text);
  }
  MessageCapture msgs({ui::vbYes});
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_EQ(msgs.shown[1].text, "Repaired.");
  EXPECT_EQ(modGlobal::CurrentProject().duration(), 3072);
  CProjectFile back;
  ASSERT_TRUE(back.Load(dir_.File("project.zqp")));
  EXPECT_EQ(back.duration(), 3072);
}

TEST_F(ProjectMediaTest, DamagedMediaIsNotRepairedAndSaysSo) {
  std::string bytes = zqtest::ReadFileBytes(modGlobal::MediaFile);
  bytes.resize(bytes.size() - 30);
  ASSERT_TRUE(zqtest::WriteFileBytes(modGlobal::MediaFile, bytes));
  const std::string text = Zqp("00:03", Item("A", "0"));
  Load(text);
  MessageCapture msgs({ui::vbYes});
  EXPECT_FALSE(modMediaZq::RepairProjectIndex());
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_EQ(msgs.shown[1].text, "Verify project error!");
  EXPECT_EQ(dir_.Read("project.zqp"), text);
}

TEST_F(ProjectMediaTest, NoBackupNoRepair) {
  const std::string text = Zqp("00:03.072", Item("A", "1024"));
  Load(text);
  ASSERT_EQ(::mkdir(dir_.File("project.zqp.__").c_str(), 0755), 0);
  MessageCapture msgs;
  EXPECT_FALSE(modMediaZq::RepairProjectIndex());
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text.rfind("Repair failed (", 0), 0u) << msgs.shown[0].text;
  EXPECT_EQ(dir_.Read("project.zqp"), text);
}

TEST_F(ProjectMediaTest, MissingMediaRemovesNoEntry) {
  Load(Zqp("00:00", Item("A", "0") + Item("B", "1500")));
  modGlobal::MediaFile = dir_.File("missing.zq");
  MessageCapture msgs;
  EXPECT_TRUE(modMediaZq::RepairProjectIndex());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A@0", "B@1500"}));
}

TEST_F(ProjectMediaTest, VerifyProjectMediaMessages) {
  MessageCapture msgs;
  EXPECT_TRUE(modGlobal::VerifyProjectMedia(modGlobal::MediaFile, true, false));
  EXPECT_TRUE(modGlobal::VerifyProjectMedia(modGlobal::MediaFile, false, true));
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_FALSE(modGlobal::VerifyProjectMedia(dir_.File("none.zq"), false, false));
  std::string bytes = zqtest::ReadFileBytes(modGlobal::MediaFile);
  bytes.resize(bytes.size() - 30);
  ASSERT_TRUE(zqtest::WriteFileBytes(modGlobal::MediaFile, bytes));
  EXPECT_FALSE(modGlobal::VerifyProjectMedia(modGlobal::MediaFile, true, true));
  ASSERT_EQ(msgs.shown.size(), 2u);
  EXPECT_EQ(msgs.shown[0].text, "File '" + dir_.File("none.zq") + "' not exist!");
  EXPECT_EQ(msgs.shown[1].text, "File format error!");
}

TEST_F(ProjectMediaTest, SaveProjectEmbedsWhatGetExtendDataGivesBack) {
  CProjectFile& p = Load(Zqp("00:03.072", Item("A", "0")));
  ASSERT_EQ(::mkdir(dir_.File("icons").c_str(), 0755), 0);
  dir_.Write("icons/cursor.gif", "GIF89a-cursor");
  dir_.Write("photo.gif", "GIF89a-photo");
  dir_.Write("inteIndex.txt", "1\n3072\n0 A\n");
  p.title = "Saved";
  ASSERT_TRUE(modGlobal::SaveProject());
  testsupport::TempDir out;
  ASSERT_EQ(GetExtendDataFromProject(modGlobal::MediaFile.c_str(), out.File("p.zqp").c_str(),
                                     out.File("c.gif").c_str(), out.File("ph.gif").c_str(),
                                     out.File("i.txt").c_str()),
            0);
  EXPECT_EQ(out.Read("p.zqp"), dir_.Read("project.zqp"));
  EXPECT_EQ(out.Read("c.gif"), "GIF89a-cursor");
  EXPECT_EQ(out.Read("ph.gif"), "GIF89a-photo");
  EXPECT_EQ(out.Read("i.txt"), "1\n3072\n0 A\n");

  // Without a photo or cursor picture the project is still embedded.
  ::unlink(dir_.File("photo.gif").c_str());
  ::unlink(dir_.File("icons/cursor.gif").c_str());
  p.title = "Again";
  ASSERT_TRUE(modGlobal::SaveProject());
  testsupport::TempDir out2;
  ASSERT_EQ(GetExtendDataFromProject(modGlobal::MediaFile.c_str(), out2.File("p.zqp").c_str(),
                                     out2.File("c.gif").c_str(), out2.File("ph.gif").c_str(),
                                     out2.File("i.txt").c_str()),
            0);
  EXPECT_EQ(out2.Read("p.zqp"), dir_.Read("project.zqp"));
  EXPECT_FALSE(Exists(out2.File("ph.gif")));

  // A media file that cannot take the blocks is a failed save.
  ASSERT_TRUE(zqtest::WriteFileBytes(modGlobal::MediaFile, "not a media file"));
  EXPECT_FALSE(modGlobal::SaveProject());
}

// Every save embeds the project's own photo only when its name is a plain
// name inside the project, none of the project's own files, and the file is
// there; any other photo name gives the installation's default photo.
TEST_F(ProjectMediaTest, ARefusedOrMissingPhotoEmbedsTheDefaultPhoto) {
  program_.Write("encfiles/photo.gif", "GIF89a-default");
  ASSERT_EQ(::mkdir(dir_.File("icons").c_str(), 0755), 0);
  dir_.Write("icons/cursor.gif", "GIF89a-cursor");
  dir_.Write("inteIndex.txt", "1\n3072\n0 A\n");
  dir_.Write("teacher.jpg", "JPEG-teacher");
  testsupport::TempDir outside;
  outside.Write("teacher.jpg", "JPEG-outside");
  const struct {
    std::string name, embedded;
  } cases[] = {
      {"teacher.jpg", "JPEG-teacher"},
      {"gone.jpg", "GIF89a-default"},
      {"", "GIF89a-default"},
      {"../" + plat::FileNameOf(outside.path()) + "/teacher.jpg", "GIF89a-default"},
      {outside.File("teacher.jpg"), "GIF89a-default"},
      {"inteIndex.txt", "GIF89a-default"},
      {"icons/cursor.gif", "GIF89a-default"},
      {"Project.ZQP", "GIF89a-default"},
  };
  for (const auto& c : cases) {
    CProjectFile& p = Load(Zqp("00:03.072", Item("A", "0")));
    p.PhotoFile = c.name;
    ASSERT_TRUE(modGlobal::SaveProject()) << c.name;
    testsupport::TempDir out;
    ASSERT_EQ(
        GetExtendDataFromProject(modGlobal::MediaFile.c_str(), out.File("p.zqp").c_str(), out.File("c.gif").c_str(),
                                 out.File("ph.gif").c_str(), out.File("i.txt").c_str()),
        0)
        << c.name;
    EXPECT_EQ(out.Read("ph.gif"), c.embedded) << c.name;
    EXPECT_EQ(out.Read("i.txt"), "1\n3072\n0 A\n") << c.name;
  }
}

TEST_F(ProjectMediaTest, WithoutADefaultPhotoOnlyTheProjectsOwnPhotoIsNamed) {
  dir_.Write("teacher.jpg", "JPEG-teacher");
  EXPECT_EQ(modGlobal::PhotoToEmbed(dir_.path(), "teacher.jpg"), dir_.File("teacher.jpg"));
  EXPECT_EQ(modGlobal::PhotoToEmbed(dir_.path(), "gone.jpg"), "");
  EXPECT_EQ(modGlobal::PhotoToEmbed(dir_.path(), "project.zqp"), "");
}

}  // namespace
