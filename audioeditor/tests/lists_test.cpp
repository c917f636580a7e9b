// The audio segment list, the frame segment list and the slide list.
#include <gtest/gtest.h>

#include "audioeditor/CAudioSegList.h"
#include "audioeditor/CFrameSegList.h"
#include "audioeditor/CSlideList.h"

namespace {

struct S {
  int32_t pos, posEnd, file, srcPos, srcPosEnd, vol;
  int16_t track;
};

CAudioSegList ListOf(const std::vector<S>& segs) {
  CAudioSegList l;
  for (const S& s : segs) l.Add(s.pos, s.posEnd, s.file, s.srcPos, s.srcPosEnd, s.vol, s.track);
  return l;
}

std::string Text(const CAudioSegList& l) {
  std::string out;
  for (const CAudioSeg& s : l.Items())
    out += std::to_string(s.pos) + "-" + std::to_string(s.posEnd) + "/" + std::to_string(s.srcPos) + "-" +
           std::to_string(s.srcPosEnd) + " ";
  return out;
}

TEST(AudioSegListTest, OptimizeJoinsOnlyWhatContinuesOnBothAxes) {
  struct Case {
    const char* what;
    std::vector<S> in;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"one", {{0, 1000, 1, 0, 1000, 100, 0}}, "0-1000/0-1000 "},
      {"a run of three",
       {{0, 1000, 1, 500, 1500, 100, 0}, {1000, 2000, 1, 1500, 2500, 100, 0}, {2000, 3000, 1, 2500, 3500, 100, 0}},
       "0-3000/500-3500 "},
      {"a jump in the source",
       {{0, 1000, 1, 0, 1000, 100, 0}, {1000, 2000, 1, 5000, 6000, 100, 0}},
       "0-1000/0-1000 1000-2000/5000-6000 "},
      {"a gap on the timeline",
       {{0, 1000, 1, 0, 1000, 100, 0}, {1064, 2064, 1, 1000, 2000, 100, 0}},
       "0-1000/0-1000 1064-2064/1000-2000 "},
      {"another volume",
       {{0, 1000, 1, 0, 1000, 100, 0}, {1000, 2000, 1, 1000, 2000, 80, 0}},
       "0-1000/0-1000 1000-2000/1000-2000 "},
      {"another track",
       {{0, 1000, 1, 0, 1000, 100, 0}, {1000, 2000, 1, 1000, 2000, 100, 1}},
       "0-1000/0-1000 1000-2000/1000-2000 "},
      {"another file",
       {{0, 1000, 1, 0, 1000, 100, 0}, {1000, 2000, 2, 1000, 2000, 100, 0}},
       "0-1000/0-1000 1000-2000/1000-2000 "},
      {"two runs around a break",
       {{0, 64, 1, 0, 64, 100, 0},
        {64, 128, 1, 64, 128, 100, 0},
        {128, 192, 1, 900, 964, 100, 0},
        {192, 256, 1, 964, 1028, 100, 0}},
       "0-128/0-128 128-256/900-1028 "},
  };
  for (const Case& c : cases) {
    CAudioSegList l = ListOf(c.in);
    l.Optimize();
    EXPECT_EQ(Text(l), c.want) << c.what;
  }
}

TEST(AudioSegListTest, AddPlacesBeforeAfterOrAtTheEnd) {
  struct Case {
    int32_t before, after;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{{1, -1, "9 1 2 "}, {-1, 1, "1 9 2 "}, {-1, -1, "1 2 9 "}, {2, 1, "1 9 2 "}}) {
    CAudioSegList l = ListOf({{1, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0}});
    ASSERT_TRUE(l.Add(9, 0, 0, 0, 0, 0, 0, c.before, c.after));
    std::string got;
    for (const CAudioSeg& s : l.Items()) got += std::to_string(s.pos) + " ";
    EXPECT_EQ(got, c.want) << c.before << "," << c.after;
  }
  CAudioSegList l = ListOf({{1, 0, 0, 0, 0, 0, 0}});
  EXPECT_FALSE(l.Add(9, 0, 0, 0, 0, 0, 0, 3, -1));
  EXPECT_FALSE(l.Remove(2));
  EXPECT_EQ(l.Count(), 1);
}

TEST(AudioSegListTest, AddItemCopiesThePlayListFieldsOnly) {
  CAudioSeg snap;
  snap.pos = 640;
  snap.posEnd = 1280;
  snap.fileIndex = 2;
  snap.srcPos = 64;
  snap.srcPosEnd = 704;
  snap.volPercent = 70;
  snap.trackIndex = 1;
  snap.segIndex = 17;
  snap.slideIndex = 3;
  snap.srcFile = "/t/n.zqa";
  snap.posDiff = 5;
  snap.volDiff = 6;
  snap.splitPos = 7;
  CAudioSegList l;
  l.AddItem(snap);
  const CAudioSeg& s = l.item(1);
  EXPECT_EQ(s.pos, 640);
  EXPECT_EQ(s.duration(), 640);
  EXPECT_EQ(s.fileIndex, 2);
  EXPECT_EQ(s.srcPosEnd, 704);
  EXPECT_EQ(s.volPercent, 70);
  EXPECT_EQ(s.trackIndex, 1);
  EXPECT_EQ(s.segIndex, 0);
  EXPECT_EQ(s.slideIndex, 0);
  EXPECT_EQ(s.srcFile, "");
  EXPECT_EQ(s.posDiff + s.volDiff + s.splitPos, 0);
}

TEST(AudioSegListTest, SwitchExchangesTwoElements) {
  CAudioSegList l = ListOf({{1, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0}});
  EXPECT_TRUE(l.Switch(2, 3));
  EXPECT_TRUE(l.Switch(1, 1));
  EXPECT_FALSE(l.Switch(1, 4));
  EXPECT_FALSE(l.Switch(0, 1));
  std::string got;
  for (const CAudioSeg& s : l.Items()) got += std::to_string(s.pos);
  EXPECT_EQ(got, "132");
  l.RemoveAll();
  EXPECT_EQ(l.Count(), 0);
}

TEST(FrameSegListTest, AddInsertsBeforeAPositionOrAppends) {
  CFrameSegList l;
  for (int32_t p : {1, 2, 3}) l.Add(p, p, p, p);
  l.Add(7, 7, 7, 7, 1);
  l.Add(8, 8, 8, 8, -1);
  EXPECT_FALSE(l.Add(9, 9, 9, 9, 9));
  std::string got;
  for (const CFrameSeg& s : l.Items()) got += std::to_string(s.pos);
  EXPECT_EQ(got, "71238");
}

TEST(SlideListTest, AddDerivesTheLength) {
  CSlideList l;
  EXPECT_TRUE(l.Add("a", "1000", "d", "", "4500"));
  EXPECT_TRUE(l.Add("p", "-1", "d", "html1/x.html", "9999"));
  EXPECT_FALSE(l.Add("x", "ten", "d", "", "4500"));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.item(1)->Length, "3500");
  EXPECT_EQ(l.item(2)->Length, "0");
  EXPECT_EQ(l.GetLen(2), 0);
  EXPECT_EQ(l.GetUrl(2), "html1/x.html");
}

TEST(SlideListTest, SetLenMovesTheLaterRecordedSlidesOnly) {
  CSlideList l;
  l.Add("1", "0", "", "", "1000");
  l.Add("2", "1000", "", "", "3000");
  l.Add("p", "-1", "", "html1/x.html", "");
  l.Add("3", "3000", "", "", "4000");
  l.SetLen(1, 1500);
  EXPECT_EQ(l.GetPos(1), 0);
  EXPECT_EQ(l.GetEnd(1), 1500);
  EXPECT_EQ(l.GetLen(1), 1500);
  EXPECT_EQ(l.GetPos(2), 1500);
  EXPECT_EQ(l.GetEnd(2), 3500);
  EXPECT_EQ(l.GetLen(2), 2000);
  EXPECT_EQ(l.item(3)->pos, "-1");
  EXPECT_EQ(l.GetPos(4), 3500);
  EXPECT_EQ(l.duration(), 4500);
  l.SetPosEnd(2, 3000);
  EXPECT_EQ(l.GetPos(4), 3000);
  EXPECT_EQ(l.GetLen(2), 1500);
  EXPECT_FALSE(l.SetLen(5, 10));
  EXPECT_FALSE(l.Remove(0));
}

TEST(SlideListTest, GetIndexFindsTheRecordedSlideHoldingAPosition) {
  CSlideList l;
  l.Add("1", "0", "", "", "1000");
  l.Add("p", "-1", "", "html1/x.html", "");
  l.Add("2", "1000", "", "", "3000");
  l.Add("3", "3000", "", "", "4000");
  struct Case {
    int32_t p, want;
  };
  for (const Case& c :
       std::vector<Case>{{0, 1}, {999, 1}, {1000, 3}, {2999, 3}, {3000, 4}, {3999, 4}, {4000, 4}, {99999, 4}, {-5, 4}})
    EXPECT_EQ(l.GetIndex(c.p), c.want) << c.p;
  CSlideList pages;
  pages.Add("p", "-1", "", "html1/x.html", "");
  EXPECT_EQ(pages.GetIndex(0), 0);
}

}  // namespace
