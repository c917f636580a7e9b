#include <gtest/gtest.h>

#include <random>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "grid_fixture.h"

using namespace editortest;

namespace {

class GridHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { PrivateUserFolders(); }
  void LoadFive() {
    m_.Load(50000, {{"a", "0", ""}, {"b", "10000", ""}, {"p", "-1", "html1/x.html"}, {"c", "20000", ""},
                    {"d", "30000", ""}});
  }
  ProgramFolder program_;
  GridModel m_;
};

TEST_F(GridHistoryTest, EmptyHistoryUndoesAndRedoesNothing) {
  LoadFive();
  const auto rows = m_.Rows();
  m_.grid.Undo();
  m_.grid.Redo();
  EXPECT_EQ(m_.Rows(), rows);
  m_.grid.SetTitle(1, "x");
  m_.grid.Redo();
  EXPECT_EQ(m_.grid.GetTitle(1), "x");
}

TEST_F(GridHistoryTest, ANewActionDropsWhatCouldBeRedone) {
  LoadFive();
  m_.grid.SetTitle(1, "x");
  m_.grid.SetTitle(2, "y");
  m_.grid.Undo();
  m_.grid.Undo();
  EXPECT_TRUE(m_.grid.CanRedo());
  m_.grid.SetTitle(4, "z");
  EXPECT_FALSE(m_.grid.CanRedo());
  EXPECT_EQ(m_.grid.GetTitle(1), "a");
}

TEST_F(GridHistoryTest, AGroupIsUndoneAndRedoneWhole) {
  LoadFive();
  const auto before = m_.Rows();
  // Deleting rows 4, 2 and 1 in one command.
  m_.grid.Delete(4);
  m_.grid.SetGroup();
  m_.grid.Delete(2);
  m_.grid.SetGroup();
  m_.grid.Delete(1);
  const auto after = m_.Rows();
  ASSERT_EQ(m_.grid.Rows(), 2);
  m_.grid.Undo();
  EXPECT_EQ(m_.Rows(), before);
  EXPECT_FALSE(m_.grid.CanUndo());
  m_.grid.Redo();
  EXPECT_EQ(m_.Rows(), after);
}

TEST_F(GridHistoryTest, EditAlternatesBetweenTheTwoTitles) {
  LoadFive();
  m_.grid.SetShowIndex(true);
  m_.grid.SetTitle(2, "new");
  for (int i = 0; i < 3; ++i) {
    m_.grid.Undo();
    EXPECT_EQ(m_.grid.GetTitle(2), "b");
    EXPECT_EQ(m_.Titles()[1], "2. b");
    m_.grid.Redo();
    EXPECT_EQ(m_.grid.GetTitle(2), "new");
  }
}

TEST_F(GridHistoryTest, MoveGoesBackAndAgainInBothDirections) {
  for (const auto& [row, after] : {std::pair{1, 4}, std::pair{5, 1}, std::pair{2, 0}}) {
    GridModel m;
    m.Load(50000, {{"a", "0", ""}, {"b", "10000", ""}, {"p", "-1", "html1/x.html"}, {"c", "20000", ""},
                   {"d", "30000", ""}});
    const auto before = m.Rows();
    m.grid.Move(row, after);
    const auto moved = m.Rows();
    EXPECT_NE(moved, before);
    m.grid.Undo();
    EXPECT_EQ(m.Rows(), before) << row << " after " << after;
    m.grid.Redo();
    EXPECT_EQ(m.Rows(), moved) << row << " after " << after;
  }
}

TEST_F(GridHistoryTest, RemovedPiecesAreUndoneNewestFirst) {
  LoadFive();
  m_.grid.SelectedRow(1);
  m_.grid.RemoveSeg(1000, 2000);
  m_.grid.RemoveSeg(5000, 9000);
  EXPECT_EQ(m_.grid.GetRemoveSegLen(1), 5000);
  EXPECT_EQ(m_.Rows()[0], "a|00:05|0|10000|");
  m_.grid.Undo();
  ASSERT_EQ(m_.grid.m_RemoveSegment.item.size(), 1u);
  EXPECT_EQ(m_.grid.m_RemoveSegment.item[0].m_nBeginSeg, 1000);
  EXPECT_EQ(m_.Rows()[0], "a|00:09|0|10000|");
  m_.grid.Undo();
  EXPECT_TRUE(m_.grid.m_RemoveSegment.item.empty());
  EXPECT_EQ(m_.Rows()[0], "a|00:10|0|10000|");
  m_.grid.Redo();
  m_.grid.Redo();
  EXPECT_EQ(m_.Rows()[0], "a|00:05|0|10000|");
}

// Undoing an import also takes back its shift of the later rows, so that
// the index is the one before the import; redoing shifts them again.
TEST_F(GridHistoryTest, ImportIsUndoneWithItsShift) {
  LoadFive();
  const auto before = m_.Rows();
  m_.grid.Import(2, "imp", "50000", "d", "", "56000");
  const auto after = m_.Rows();
  EXPECT_EQ(after[4], "c|00:10|26000|36000|");
  m_.grid.Undo();
  EXPECT_EQ(m_.Rows(), before);
  m_.grid.Redo();
  EXPECT_EQ(m_.Rows(), after);
}

// A group whose undo is refused part-way stays done as a whole.
TEST_F(GridHistoryTest, ARefusedUndoLeavesTheGroupDone) {
  LoadFive();
  m_.grid.Insert(0, "top", "0", "d", "", "0", false);  // a media row with no media row before it
  m_.grid.SetGroup();
  m_.grid.SetTitle(2, "renamed");
  const auto done = m_.Rows();
  MessageCapture msgs;
  m_.grid.Undo();
  EXPECT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(m_.Rows(), done);
  EXPECT_EQ(m_.grid.CurrAction(), 2);
  EXPECT_FALSE(m_.grid.CanRedo());
}

TEST_F(GridHistoryTest, SetGroupBeforeAnOperationThatRecordsNothingJoinsTheLastGroup) {
  LoadFive();
  m_.grid.SetTitle(1, "x");
  m_.grid.SetGroup();
  m_.grid.MoveUp(1);
  m_.grid.SetTitle(2, "y");
  EXPECT_EQ(m_.grid.ActionAt(1).gID, m_.grid.ActionAt(2).gID);
  m_.grid.Undo();
  EXPECT_EQ(m_.grid.GetTitle(1), "a");
  EXPECT_EQ(m_.grid.GetTitle(2), "b");
}

TEST_F(GridHistoryTest, HistoryGrowsPastItsSlotsAndGroupIdsPassSixteenBits) {
  LoadFive();
  EXPECT_EQ(m_.grid.ActionCapacity(), 1024);
  for (int i = 0; i < 40000; ++i) m_.grid.SetTitle(1, "t" + std::to_string(i));
  EXPECT_EQ(m_.grid.ActionCapacity(), 40960);
  EXPECT_EQ(m_.grid.ActionAt(1).Item.title, "a");
  EXPECT_EQ(m_.grid.ActionAt(40000).gID, 40000);
  m_.grid.Undo();
  EXPECT_EQ(m_.grid.GetTitle(1), "t39998") << "one undo takes back one edit";
}

// Any sequence of commands, each a group of index operations as the
// editor's commands make them: undone whole it gives back the start, redone
// whole it gives the end.
TEST_F(GridHistoryTest, UndoingEverythingGivesBackTheStartAndRedoingGivesTheEnd) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    GridModel m;
    m.Load(80000, {{"a", "0", ""}, {"b", "10000", ""}, {"p", "-1", "html1/x.html"}, {"c", "20000", ""},
                   {"d", "40000", ""}, {"e", "60000", ""}});
    m.grid.SetShowIndex(seed % 2 == 0);
    const auto start = m.Rows();
    MessageCapture msgs;
    int32_t importAt = 100000;
    for (int command = 0; command < 12; ++command) {
      const int ops = pick(1, 3);
      for (int op = 0; op < ops; ++op) {
        if (op > 0) m.grid.SetGroup();
        const int rows = m.grid.Rows();
        const int r = pick(1, std::max(rows, 1));
        switch (rows == 0 ? 0 : pick(0, 8)) {
          case 0: m.grid.Insert(pick(0, rows), "pg", "-1", "d", "html9/p.html", "", true); break;
          case 1: {
            // An index point inside a media row splits it.
            const int32_t P = CellNumber(m.grid.GetPos(r)), E = CellNumber(m.grid.GetEnd(r));
            if (P >= 0 && E - P >= 128) m.grid.Insert(r, "split", std::to_string(P + 64), "d", "", m.grid.GetEnd(r), true);
            break;
          }
          case 2: m.grid.Remove(r, "remove"); break;
          case 3: m.grid.Delete(r); break;
          case 4: m.grid.SetTitle(r, "t" + std::to_string(pick(0, 99))); break;
          case 5: pick(0, 1) ? m.grid.MoveUp(r) : m.grid.MoveDown(r); break;
          case 6: m.grid.Move(r, pick(0, rows)); break;
          case 7: {
            m.grid.SelectedRow(r);
            const int32_t P = CellNumber(m.grid.GetPos(r)), E = CellNumber(m.grid.GetEnd(r));
            if (P >= 0 && E - P >= 128) m.grid.RemoveSeg(P + 64, E - 64);
            break;
          }
          case 8:
            m.grid.Import(pick(0, rows), "imp", std::to_string(importAt), "d", "", std::to_string(importAt + 4096));
            importAt += 4096;
            break;
        }
      }
    }
    const auto end = m.Rows();
    while (m.grid.CanUndo()) m.grid.Undo();
    ASSERT_EQ(m.Rows(), start) << "seed " << seed;
    EXPECT_TRUE(m.grid.m_RemoveSegment.item.empty());
    while (m.grid.CanRedo()) m.grid.Redo();
    ASSERT_EQ(m.Rows(), end) << "seed " << seed;
  }
}

}  // namespace
