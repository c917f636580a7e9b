#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "grid_fixture.h"

using namespace editortest;

namespace {

class SegmentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.Load(10000, {{"a", "0", ""}});
    m_.grid.SelectedRow(1);
  }
  void Cut(int32_t b, int32_t e) { m_.grid.m_RemoveSegment.item.push_back(CSegment{b, e}); }
  GridModel m_;
};

TEST_F(SegmentsTest, OnePieceSplitsTheRowInThree) {
  Cut(3000, 5000);
  std::vector<bool> kept;
  std::vector<int32_t> split;
  m_.grid.GenerateSegInfo(1, kept, split);
  EXPECT_EQ(split, (std::vector<int32_t>{0, 3000, 5000, 10000}));
  EXPECT_EQ(kept, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(m_.grid.GetRemoveSegLen(1), 8000);
}

TEST_F(SegmentsTest, MappingBetweenMediaAndSlideTime) {
  Cut(3000, 5000);
  struct Case {
    int32_t in, out;
  };
  for (const Case& c : {Case{0, 0}, Case{2999, 2999}, Case{3000, 5000}, Case{7999, 9999}, Case{8000, 10000}})
    EXPECT_EQ(m_.grid.SliderPosToZqPos(1, c.in), c.out) << "slide " << c.in;
  // A time inside the removed piece stands where the cut is: the kept time
  // before it, not more.
  for (const Case& c : {Case{2999, 2999}, Case{3000, 3000}, Case{4000, 3000}, Case{5000, 3000}, Case{10000, 8000}})
    EXPECT_EQ(m_.grid.ZqPosToSlidePos(1, c.in), c.out) << "media " << c.in;
  for (const Case& c : {Case{4000, 5000}, Case{2000, 2000}, Case{10000, 10000}})
    EXPECT_EQ(m_.grid.FixTimeToVaild_Next(1, c.in), c.out) << "fix " << c.in;
}

TEST_F(SegmentsTest, StopPositionAndNextStart) {
  Cut(3000, 5000);
  struct Case {
    int32_t at, stop, next;
  };
  for (const Case& c : {Case{1000, 3000, 5000}, Case{6000, 10000, -1}, Case{4000, 5000, 5000}, Case{10000, 0, -1}}) {
    int32_t stop = 7, next = 7;
    m_.grid.GetStopPosition(1, c.at, stop, next);
    EXPECT_EQ(stop, c.stop) << c.at;
    EXPECT_EQ(next, c.next) << c.at;
  }
}

TEST_F(SegmentsTest, APieceToTheRowsEndHasNoKeptPieceAfterIt) {
  Cut(7000, 10000);
  EXPECT_EQ(m_.grid.FixTimeToVaild_Next(1, 8000), -1);
  EXPECT_EQ(m_.grid.ZqPosToSlidePos(1, 9000), 7000);
  EXPECT_EQ(m_.grid.GetRemoveSegLen(1), 7000);
}

TEST_F(SegmentsTest, SharedEndPointsAndOutsidePieces) {
  struct Case {
    std::vector<CSegment> cuts;
    std::vector<int32_t> split;
    int32_t kept;
  };
  const Case cases[] = {
      {{{2000, 4000}, {4000, 6000}}, {0, 2000, 4000, 6000, 10000}, 6000},
      {{{2000, 4000}, {3000, 4000}}, {0, 2000, 3000, 4000, 10000}, 8000},
      {{{12000, 15000}}, {0, 10000}, 10000},
      {{{-1000, 12000}}, {0, 10000}, 10000},
      // Reaching over the start brings its outer end along.
      {{{-1000, 2000}}, {-1000, 0, 2000, 10000}, 8000},
  };
  for (const Case& c : cases) {
    m_.grid.m_RemoveSegment.item = c.cuts;
    std::vector<bool> kept;
    std::vector<int32_t> split;
    m_.grid.GenerateSegInfo(1, kept, split);
    EXPECT_EQ(split, c.split);
    EXPECT_EQ(m_.grid.GetRemoveSegLen(1), c.kept);
  }
  // Slide time 0 of that last row is the row's start, not past it.
  EXPECT_EQ(m_.grid.SliderPosToZqPos(1, 0), 2000);
  EXPECT_EQ(m_.grid.ZqPosToSlidePos(1, 2000), 0);
}

TEST_F(SegmentsTest, PageRowsHaveNoTimeline) {
  GridModel pages;
  pages.Load(0, {{"p", "-1", "html1/x.html"}});
  std::vector<bool> kept;
  std::vector<int32_t> split;
  pages.grid.GenerateSegInfo(1, kept, split);
  EXPECT_TRUE(split.empty());
  EXPECT_EQ(pages.grid.SliderPosToZqPos(1, 100), -1);
  EXPECT_EQ(pages.grid.ZqPosToSlidePos(1, 100), -1);
}

TEST_F(SegmentsTest, RemoveSegAndUndoRestoreTheLengthText) {
  EXPECT_EQ(m_.Rows()[0], "a|00:10|0|10000|");
  m_.grid.RemoveSeg(3000, 5000);
  EXPECT_EQ(m_.Rows()[0], "a|00:08|0|10000|");
  m_.grid.Undo();
  EXPECT_EQ(m_.Rows()[0], "a|00:10|0|10000|");
  EXPECT_EQ(m_.grid.GetRemoveSegLen(1), 10000);
}

}  // namespace
