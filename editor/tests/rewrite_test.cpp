#include <gtest/gtest.h>

#include "appbase/project_file.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editor_fixture.h"
#include "grid_fixture.h"
#include "media_builder.h"
#include "shared/model/inte_remap.h"
#include "shared/model/project_rewrite.h"

using namespace editortest;

namespace {

class RewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    modGlobal::ProjectFolder = work_.path();
    modGlobal::IndexCounter = 0;
  }
  void TearDown() override { modGlobal::ProjectFolder.clear(); }
  ProgramFolder program_;
  testsupport::TempDir work_;
};

TEST_F(RewriteTest, ProjectFileFollowsTheGridAndTheOptions) {
  zqtest::RecordingLayout layout;
  layout.width = 320;
  layout.height = 200;
  const std::string media = work_.File("m.qvm");
  ASSERT_TRUE(zqtest::Recording(layout).WriteTo(media));
  const int32_t length = GetLength(media.c_str());
  ASSERT_GT(length, 0);
  struct Case {
    int chkIndexType, chkDefaultCursor;
    bool forImport;
    std::string type, cursor;
  };
  for (const Case& c : {Case{1, 0, false, "UL", "1"}, Case{2, 2, false, "OL", "0"}, Case{0, 1, true, "OL", "kept"}}) {
    work_.Write("project.zqp", Zqp("8.0", Item("old", "0"), "100"));
    CProjectFile zqp1;
    ASSERT_TRUE(zqp1.Load(work_.File("project.zqp")));
    zqp1.RealCursor = "kept";
    GridModel m;
    m.Load(length, {{"...intro", "0", ""}, {"...deeper", "100", ""}, {"page", "-1", "html1/a.html"}});
    m.grid.duration = 777;
    std::string step;
    ASSERT_TRUE(editor::WriteProjectFromGrid(m.grid, zqp1, {c.chkIndexType, c.chkDefaultCursor, c.forImport}, media,
                                             step));
    EXPECT_EQ(m.grid.GetTitle(1), "intro");
    EXPECT_TRUE(m.grid.CanUndo()) << "the dots' removal is an edit";
    CProjectFile back;
    ASSERT_TRUE(back.Load(work_.File("project.zqp")));
    EXPECT_EQ(back.IndexType, c.type);
    EXPECT_EQ(back.RealCursor, c.cursor);
    EXPECT_EQ(back.duration(), c.forImport ? 777 : length);
    EXPECT_EQ(back.MaxScreenSize, "320x200");
    ASSERT_EQ(back.IndexItem.size(), 3u);
    EXPECT_EQ(back.IndexItem[2].Url, "html1/a.html");
    EXPECT_EQ(back.IndexItem[0].title, "intro");
    EXPECT_EQ(back.IndexItem[1].title, "...deeper");
    EXPECT_EQ(step, "zqp1.duration");
  }
}

TEST_F(RewriteTest, ExactlyThreeDotsBecomeAnEmptyTitleAndAnEmptyGridNoItems) {
  work_.Write("project.zqp", Zqp("8.0", Item("old", "0")));
  CProjectFile zqp1;
  ASSERT_TRUE(zqp1.Load(work_.File("project.zqp")));
  GridModel m;
  m.Load(1000, {{"...", "0", ""}});
  std::string step;
  editor::WriteProjectFromGrid(m.grid, zqp1, {}, work_.File("none.qvm"), step);
  EXPECT_EQ(m.grid.GetTitle(1), "");
  GridModel empty;
  ASSERT_TRUE(editor::WriteProjectFromGrid(empty.grid, zqp1, {}, work_.File("none.qvm"), step));
  CProjectFile back;
  ASSERT_TRUE(back.Load(work_.File("project.zqp")));
  EXPECT_TRUE(back.IndexItem.empty());
}

TEST_F(RewriteTest, PageFoldersSkipNumbersInUse) {
  ::mkdir(work_.File("html5").c_str(), 0700);
  ::mkdir(work_.File("html6").c_str(), 0700);
  modGlobal::IndexCounter = 4;
  EXPECT_EQ(editor::CreateHtmlFolder(), work_.File("html7"));
  EXPECT_EQ(modGlobal::IndexCounter, 7);
  EXPECT_TRUE(Exists(work_.File("html7")));
}

TEST_F(RewriteTest, APageFolderThatCannotBeMadeIsReported) {
  modGlobal::ProjectFolder = work_.File("gone/deeper");
  MessageCapture msgs;
  EXPECT_EQ(editor::CreateHtmlFolder(), "");
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].title, "CreateHtmlFolder");
}

class RemapTest : public RewriteTest {
 protected:
  void Points(const std::vector<int32_t>& pos, int32_t duration) {
    std::vector<std::string> titles;
    for (int32_t p : pos) titles.push_back("p" + std::to_string(p));
    ASSERT_TRUE(points_.LoadAry(pos, titles, duration));
  }
  std::string Remapped() {
    const std::string out = work_.File("out.txt");
    EXPECT_TRUE(editor::RemapInteIndex(m_.grid, points_, out));
    return work_.Read("out.txt");
  }
  GridModel m_;
  CInteList points_;
};

TEST_F(RemapTest, TimelineChangesOnlyWithDeletedOrMovedRows) {
  m_.Load(30000, {{"a", "0", ""}, {"b", "10000", ""}, {"p", "-1", "html1/x.html"}, {"c", "20000", ""}});
  EXPECT_FALSE(editor::IsIndexTimelineChanged(m_.grid, points_, 30000)) << "no points";
  Points({1000}, 30000);
  EXPECT_FALSE(editor::IsIndexTimelineChanged(m_.grid, points_, 30000));
  m_.grid.SelectedRow(1);
  m_.grid.RemoveSeg(1000, 2000);
  EXPECT_FALSE(editor::IsIndexTimelineChanged(m_.grid, points_, 30000)) << "a trim is no change";
  m_.grid.MoveDown(1);
  EXPECT_TRUE(editor::IsIndexTimelineChanged(m_.grid, points_, 30000));
  m_.grid.Undo();
  m_.grid.Delete(4);
  EXPECT_TRUE(editor::IsIndexTimelineChanged(m_.grid, points_, 30000)) << "the last row no longer ends the media";
  CInteList deletedOnly;
  deletedOnly.LoadAry({1000}, {"x"}, 30000);
  deletedOnly.Delete(1, false);
  EXPECT_TRUE(editor::IsIndexTimelineChanged(m_.grid, deletedOnly, 30000));
}

TEST_F(RemapTest, PointsFollowTheirRows) {
  m_.Load(30000, {{"a", "0", ""}, {"b", "10000", ""}, {"c", "20000", ""}});
  Points({1000, 10000, 12000, 20000, 25000}, 30000);
  m_.grid.MoveUp(2);  // b, a, c
  EXPECT_EQ(Remapped(),
            "ver=1.0\nlastFinalPos=25000\n0,p10000\n2000,p12000\n11000,p1000\n20000,p20000\n25000,p25000\n");
  m_.grid.Delete(3);  // b, a
  EXPECT_EQ(Remapped(), "ver=1.0\nlastFinalPos=11000\n0,p10000\n2000,p12000\n11000,p1000\n");
  m_.grid.Delete(2);
  m_.grid.Delete(1);
  EXPECT_EQ(Remapped(), "ver=1.0\nlastFinalPos=0\n");
}

TEST_F(RemapTest, APointAtARowsEndGoesWithTheNextRowOrIsDropped) {
  m_.Load(30000, {{"a", "0", ""}, {"b", "10000", ""}, {"c", "20000", ""}});
  Points({10000, 20000}, 30000);
  m_.grid.Delete(2);  // nothing starts at 10000 any more
  EXPECT_EQ(Remapped(), "ver=1.0\nlastFinalPos=10000\n10000,p20000\n");
  EXPECT_EQ(points_.Count(), 2) << "the editor's own list is not changed";
}

}  // namespace
