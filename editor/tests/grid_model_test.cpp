#include <gtest/gtest.h>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "grid_fixture.h"

using namespace editortest;

namespace {

const char* kTexts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lang><section name=\"frmEditor\">"
    "<t name=\"msgRemoveFirstRow\">first</t><t name=\"msgRemoveSave\">save first</t>"
    "<t name=\"msgLenError\">bad length of %s</t></section></lang>";

class GridModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    program_.dir().Write("res.xml", kTexts);
    modLanguage::ResetLanguageFile();
  }
  // Three media rows of 10 s each and a page row between the last two.
  void LoadThree() {
    m_.Load(30000, {{"A", "0", ""}, {"B", "10000", ""}, {"page", "-1", "html1/a.html"}, {"C", "20000", ""}});
  }
  ProgramFolder program_;
  GridModel m_;
};

TEST_F(GridModelTest, LoadLaysMediaRowsEndToEnd) {
  LoadThree();
  EXPECT_EQ(m_.Rows(), (std::vector<std::string>{"A|00:10|0|10000|", "B|00:10|10000|20000|",
                                                 "page||-1||html1/a.html", "C|00:10|20000|30000|"}));
}

TEST_F(GridModelTest, AppendWithoutEndLeavesEndAndLengthEmpty) {
  m_.grid.duration = 5000;
  EXPECT_EQ(m_.grid.Append("A", "0", "d", "", ""), 1);
  EXPECT_EQ(m_.Rows()[0], "A||0||");
  m_.grid.UpdateRow(1);
  EXPECT_EQ(m_.Rows()[0], "A|00:05|0|5000|");
}

TEST_F(GridModelTest, InsertPlacesTheEntryAfterTheRowAndSplitsThePreviousMediaRow) {
  struct Case {
    int row;
    std::vector<std::string> titles;
  };
  for (const Case& c : {Case{0, {"new", "A", "B", "page", "C"}}, Case{1, {"A", "new", "B", "page", "C"}},
                        Case{4, {"A", "B", "page", "C", "new"}}, Case{9, {"A", "B", "page", "C", "new"}}}) {
    GridModel m;
    m.Load(30000, {{"A", "0", ""}, {"B", "10000", ""}, {"page", "-1", "html1/a.html"}, {"C", "20000", ""}});
    m.grid.Insert(c.row, "new", "-1", "d", "html2/p.html", "", true);
    EXPECT_EQ(m.Titles(), c.titles) << "after row " << c.row;
    const int at = std::min(c.row, 4) + 1;
    EXPECT_EQ(m.view.CurrentRow(), at);
    EXPECT_TRUE(m.grid.CanUndo());
  }
  // A media entry inside B: B now ends where it starts.
  LoadThree();
  m_.grid.Insert(2, "B2", "15000", "d", "", "20000", true);
  EXPECT_EQ(m_.Rows()[1], "B|00:05|10000|15000|");
  EXPECT_EQ(m_.Rows()[2], "B2|00:05|15000|20000|");
  GridModel empty;
  empty.grid.Insert(0, "only", "0", "d", "", "1000", true);
  EXPECT_EQ(empty.grid.Rows(), 1);
}

TEST_F(GridModelTest, RemoveMergesIntoThePreviousMediaRowOrRefuses) {
  LoadThree();
  {
    MessageCapture msgs;
    EXPECT_FALSE(m_.grid.Remove(1, "remove"));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "first");
    EXPECT_EQ(m_.grid.Rows(), 4);
    EXPECT_FALSE(m_.grid.CanUndo()) << "a refusal records nothing";
  }
  // C merges into B across the page row.
  EXPECT_TRUE(m_.grid.Remove(4, "remove"));
  EXPECT_EQ(m_.Rows(), (std::vector<std::string>{"A|00:10|0|10000|", "B|00:20|10000|30000|",
                                                 "page||-1||html1/a.html"}));
  // Deleting A leaves a gap: B no longer starts where a media row ends.
  EXPECT_TRUE(m_.grid.Delete(1));
  {
    MessageCapture msgs;
    m_.grid.Insert(0, "X", "0", "d", "", "5000", false);
    EXPECT_FALSE(m_.grid.Remove(2, "remove"));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "save first");
  }
  EXPECT_FALSE(m_.grid.Remove(9, "delete"));
}

TEST_F(GridModelTest, DeletingSelectsTheRowThatTookItsPlaceOrTheNewLast) {
  LoadThree();
  m_.grid.Delete(2);
  EXPECT_EQ(m_.view.CurrentRow(), 2);
  EXPECT_EQ(m_.grid.CurrIndex, 2);
  EXPECT_EQ(m_.grid.GetTitle(2), "page");
  m_.grid.Delete(3);
  EXPECT_EQ(m_.grid.Rows(), 2);
  EXPECT_EQ(m_.view.CurrentRow(), 2);
  EXPECT_TRUE(m_.grid.selected(2));
  EXPECT_EQ(m_.grid.CurrIndex, 2);
}

TEST_F(GridModelTest, NumberingFollowsTheRowsThroughMoves) {
  m_.Load(50000, {{"a", "0", ""}, {"b", "10000", ""}, {"c", "20000", ""}, {"d", "30000", ""}, {"...e", "40000", ""}});
  m_.grid.SetShowIndex(true);
  m_.grid.Move(5, 1);
  EXPECT_EQ(m_.Titles(), (std::vector<std::string>{"1. a", "2. ...e", "3. b", "4. c", "5. d"}));
  EXPECT_EQ(m_.grid.GetTitle(2), "...e");
  EXPECT_EQ(m_.Rows()[1], "2. ...e|00:10|40000|50000|") << "the row takes its time range along";
  m_.grid.SetShowIndex(false);
  EXPECT_EQ(m_.Titles(), (std::vector<std::string>{"a", "...e", "b", "c", "d"}));
}

TEST_F(GridModelTest, TitlesWithNumbersKeepThemOnlyWhileNumberingIsOff) {
  m_.Load(1000, {{"3. Summary", "0", ""}});
  EXPECT_EQ(m_.grid.GetTitle(1), "3. Summary");
  m_.grid.SetShowIndex(true);
  EXPECT_EQ(m_.grid.GetTitle(1), "3. Summary");
  EXPECT_EQ(m_.Titles()[0], "1. 3. Summary");
}

TEST_F(GridModelTest, MovesAtTheEdgesChangeAndRecordNothing) {
  LoadThree();
  const auto before = m_.Rows();
  m_.grid.MoveUp(1);
  m_.grid.MoveDown(4);
  EXPECT_EQ(m_.Rows(), before);
  EXPECT_FALSE(m_.grid.CanUndo());
  m_.grid.MoveDown(1);
  EXPECT_EQ(m_.grid.GetTitle(2), "A");
  EXPECT_EQ(m_.grid.CurrIndex, 2);
  EXPECT_TRUE(m_.grid.selected(2));
  EXPECT_FALSE(m_.grid.selected(1));
}

TEST_F(GridModelTest, GetIndexFindsTheMediaRowOrTheLastOne) {
  LoadThree();
  m_.grid.Delete(2);  // 10000..20000 is now a gap
  struct Case {
    int32_t pos;
    int row;
  };
  for (const Case& c : {Case{0, 1}, Case{9999, 1}, Case{15000, 3}, Case{25000, 3}, Case{40000, 3}}) {
    int32_t p = c.pos;
    EXPECT_EQ(m_.grid.GetIndex(p), c.row) << c.pos;
  }
  GridModel pages;
  pages.Load(0, {{"p", "-1", "html1/x.html"}});
  int32_t p = 0;
  EXPECT_EQ(pages.grid.GetIndex(p), 0);
}

TEST_F(GridModelTest, GettersOutOfRangeGiveTheirDefaults) {
  LoadThree();
  for (int row : {0, -5, 5}) {
    EXPECT_EQ(m_.grid.GetTitle(row), "");
    EXPECT_EQ(m_.grid.GetPos(row), "-2");
    EXPECT_EQ(m_.grid.GetEnd(row), "-1");
    EXPECT_EQ(m_.grid.GetDate(row), "");
    EXPECT_EQ(m_.grid.GetUrl(row), "");
    EXPECT_EQ(m_.grid.GetLen(row), "0");
    EXPECT_FALSE(m_.grid.selected(row));
  }
  EXPECT_EQ(m_.grid.GetLen(3), "0") << "a page row";
  m_.grid.SelectedRow(2);
  EXPECT_EQ(m_.grid.GetTitle(CGrid::kCurrentRow), "B");
  EXPECT_EQ(m_.grid.SelectedRow(), 2);
}

TEST_F(GridModelTest, NegativeLengthIsReportedWithTheLogAndNotPassedOn) {
  testsupport::TempDir work;
  modGlobal::ProjectFolder = work.path();
  m_.Load(1000, {{"odd", "0", ""}});
  m_.view.SetCellText(1, CGrid::kEnd, "-500");
  MessageCapture msgs;
  EXPECT_EQ(m_.grid.GetLen(1), "0");
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "bad length of odd");
  const std::string log = work.Read("log.txt");
  EXPECT_EQ(log.rfind("History, curr=0\r\n-----------------------------------\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nIndex Data\r\n"), std::string::npos);
  EXPECT_NE(log.find("1: odd, 00:01, 0, -500, \r\n"), std::string::npos) << log;
  modGlobal::ProjectFolder.clear();
}

// An edited length shows in the length column; the positions, which the
// recorded length is read from, stay.  A page row has no length to show.
TEST_F(GridModelTest, AShownLengthLeavesThePositions) {
  LoadThree();
  m_.grid.ShowLength(2, 15200);
  m_.grid.ShowLength(3, 5000);
  EXPECT_EQ(m_.Rows(), (std::vector<std::string>{"A|00:10|0|10000|", "B|00:15|10000|20000|", "page||-1||html1/a.html",
                                                 "C|00:10|20000|30000|"}));
  EXPECT_EQ(m_.grid.GetLen(2), "10000");
}

TEST_F(GridModelTest, ImportShiftsTheLaterMediaRowsByItsLength) {
  LoadThree();
  m_.grid.Import(1, "imp", "10000", "d", "", "14000");
  EXPECT_EQ(m_.Rows(), (std::vector<std::string>{"A|00:10|0|10000|", "imp|00:04|10000|14000|",
                                                 "B|00:10|14000|24000|", "page||-1||html1/a.html",
                                                 "C|00:10|24000|34000|"}));
  EXPECT_EQ(m_.grid.ActionCount(), 1);
  EXPECT_EQ(m_.grid.ActionAt(1).Action, "import");
}

TEST_F(GridModelTest, UpdatePosLaysTheRowsEndToEndWithTheirKeptLengths) {
  LoadThree();
  m_.grid.SelectedRow(1);
  m_.grid.RemoveSeg(2000, 5000);
  m_.grid.MoveDown(1);  // A now stands after B
  m_.grid.UpdatePos();
  EXPECT_EQ(m_.Rows(), (std::vector<std::string>{"B|00:10|0|10000|", "A|00:07|10000|17000|",
                                                 "page||-1||html1/a.html", "C|00:10|17000|27000|"}));
}

}  // namespace
