// The wave track model: order of its segments, refusal at another track's
// segment, its highest index, selection, slides and the menu's queries.
#include <gtest/gtest.h>

#include "appbase/tests/message_capture.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/seg_indexes.h"

namespace {

using namespace audioeditor;

bool AddSeg(CWaveTrack& t, int16_t seg, int32_t slide, int32_t pos, int16_t track = 0,
            MemoryWaveSegment** out = nullptr) {
  auto w = std::make_unique<MemoryWaveSegment>();
  if (out) *out = w.get();
  return t.Add(std::move(w), seg, slide, track, pos, pos + 640, {1, 2, 3}, "/p/media.zq", pos, pos + 640, 100);
}

std::string Order(const CWaveTrack& t) {
  std::string s;
  for (int32_t n = 1; n <= t.Count(); ++n) s += std::to_string(t.item(n).segIndex) + " ";
  return s;
}

TEST(WaveTrackTest, AddKeepsSlideThenStartOrder) {
  CWaveTrack t;
  int listed = 0;
  t.onListed = [&](int16_t) { ++listed; };
  MemoryWaveSegment* w = nullptr;
  ASSERT_TRUE(AddSeg(t, 2, 1, 0, 0, &w));
  EXPECT_EQ(w->redraws, 1);
  EXPECT_EQ(w->srcPosEnd, 640);
  EXPECT_EQ(w->CSamples.size(), 3u);
  ASSERT_TRUE(AddSeg(t, 4, 2, 5000));
  ASSERT_TRUE(AddSeg(t, 8, 4, 9000));
  ASSERT_TRUE(AddSeg(t, 6, 3, 7000));
  EXPECT_EQ(Order(t), "2 4 6 8 ") << "slide 3 before the first of slide 4";
  ASSERT_TRUE(AddSeg(t, 10, 2, 5000));
  EXPECT_EQ(Order(t), "2 4 10 6 8 ") << "same slide and start: after the listed one";
  ASSERT_TRUE(AddSeg(t, 12, 2, 4000));
  EXPECT_EQ(Order(t), "2 12 4 10 6 8 ");
  EXPECT_EQ(listed, 6);
  EXPECT_EQ(t.getItemIndex(10), 4);
  EXPECT_EQ(t.getItemIndex(99), -1);
  EXPECT_EQ(t.MaxSegIndex, 12);
}

TEST(WaveTrackTest, AnotherTracksSegmentAtThePlaceRefusesTheSegment) {
  CWaveTrack t;
  ASSERT_TRUE(AddSeg(t, 2, 1, 0));
  ASSERT_TRUE(AddSeg(t, 3, 1, 1000, 1));
  MessageCapture msgs;
  // Its place is before the Track 2 segment at 1000.
  EXPECT_FALSE(AddSeg(t, 41, 1, 640));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "TrackIndex mismatch!");
  EXPECT_EQ(msgs.shown[0].title, "CWaveTrack.Add");
  EXPECT_EQ(Order(t), "2 3 ");
  EXPECT_EQ(t.MaxSegIndex, 41) << "raised before the place is looked for";
  // An index that is listed already is not listed twice.
  EXPECT_FALSE(AddSeg(t, 2, 5, 0));
  EXPECT_EQ(t.Count(), 2);
}

TEST(WaveTrackTest, RemoveFindsTheHighestIndexLeft) {
  CWaveTrack t;
  for (int16_t s : {2, 6, 4, 8}) AddSeg(t, s, s, 0);
  EXPECT_EQ(t.MaxSegIndex, 8);
  ASSERT_TRUE(t.Remove(t.getItemIndex(8)));
  EXPECT_EQ(t.MaxSegIndex, 6);
  ASSERT_TRUE(t.Remove(t.getItemIndex(2)));
  EXPECT_EQ(t.MaxSegIndex, 6);
  EXPECT_FALSE(t.Remove(3));
  t.Remove(1);
  t.Remove(1);
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.MaxSegIndex, 6) << "the last one's index stays";
  AddSeg(t, 2, 1, 0);
  t.selected = true;
  t.RemoveAll();
  EXPECT_EQ(t.MaxSegIndex, 0);
  EXPECT_TRUE(t.selected);
}

TEST(WaveTrackTest, SelectSegByKeyState) {
  struct Case {
    int16_t shift;
    bool before2, before4, want2, want4;
  };
  for (const Case& c : std::vector<Case>{{2, false, true, true, true},
                                         {2, true, true, false, true},
                                         {1, false, true, true, true},
                                         {1, true, false, true, false},
                                         {0, false, true, true, false},
                                         {3, false, true, true, false}}) {
    CWaveTrack t;
    AddSeg(t, 2, 1, 0);
    AddSeg(t, 4, 2, 0);
    t.Find(2)->selected = c.before2;
    t.Find(4)->selected = c.before4;
    t.SelectSeg(2, c.shift);
    EXPECT_EQ(t.Find(2)->selected, c.want2) << c.shift;
    EXPECT_EQ(t.Find(4)->selected, c.want4) << c.shift;
  }
  CWaveTrack t;
  AddSeg(t, 2, 1, 0);
  AddSeg(t, 4, 7, 0);
  t.SelectAll();
  EXPECT_TRUE(t.Find(4)->selected);
  t.DeSelectAll();
  EXPECT_FALSE(t.Find(2)->selected || t.Find(4)->selected);
}

TEST(WaveTrackTest, SwitchSlideShowsThatSlidesSegmentsOnly) {
  CWaveTrack t;
  AddSeg(t, 2, 1, 0);
  AddSeg(t, 4, 2, 5000);
  AddSeg(t, 10, 2, 6000);
  EXPECT_TRUE(t.SwitchSlide(2));
  EXPECT_FALSE(t.Find(2)->Visible);
  EXPECT_TRUE(t.Find(4)->Visible && t.Find(10)->Visible);
  EXPECT_FALSE(t.SwitchSlide(3));
  EXPECT_FALSE(t.Find(4)->Visible || t.Find(10)->Visible || t.Find(2)->Visible);
}

TEST(WaveTrackTest, ShiftPosMovesTheLaterSlidesOnTheTimelineOnly) {
  CWaveTrack t;
  AddSeg(t, 2, 1, 0);
  AddSeg(t, 4, 2, 5000);
  AddSeg(t, 6, 3, 9000);
  t.Find(6)->Left = 30;
  t.ShiftPos(2, 640);
  EXPECT_EQ(t.Find(2)->pos, 0);
  EXPECT_EQ(t.Find(4)->pos, 5640);
  EXPECT_EQ(t.Find(4)->posEnd, 6280);
  EXPECT_EQ(t.Find(6)->pos, 9640);
  EXPECT_EQ(t.Find(6)->srcPos, 9000);
  EXPECT_EQ(t.Find(6)->Left, 30);
  t.ShiftPos(4, 99999);
  EXPECT_EQ(t.Find(6)->pos, 9640);
}

TEST(WaveTrackTest, MenuQueriesLookAtSelectedSegmentsOfTheCurrentSlide) {
  WaveTracks tracks;
  AddSeg(tracks[0], 2, 1, 0);
  AddSeg(tracks[1], 1, 2, 0, 1);
  IWaveSegment& s = *tracks[1].Find(1);
  s.Left = 10;
  s.Width = 20;
  EXPECT_FALSE(HasSelectedSegment(tracks, 2));
  s.selected = true;
  EXPECT_TRUE(HasSelectedSegment(tracks, 2));
  EXPECT_FALSE(HasSelectedSegment(tracks, 1));
  for (float line = 0; line <= 40; line += 1) {
    const bool want = line >= 12 && line <= 27;
    EXPECT_EQ(CanSplitAtPlayLine(tracks, 2, {line, line}), want) << line;
    // The play line of the other track does not count.
    EXPECT_FALSE(CanSplitAtPlayLine(tracks, 2, {line, 0}));
  }
  EXPECT_FALSE(CanSplitAtPlayLine(tracks, 1, {15, 15}));
}

TEST(SegIndexesTest, IndexesFollowTheSchemeAndStopAtSixteenBits) {
  EXPECT_EQ(InitialSegIndex(3), 6);
  EXPECT_EQ(InitialSegIndex(16383), 32766);
  EXPECT_FALSE(InitialSegIndex(16384).has_value());
  EXPECT_EQ(NextTrack2SegIndex(0), 1);
  EXPECT_EQ(NextTrack2SegIndex(7), 9);
  EXPECT_FALSE(NextTrack2SegIndex(32767).has_value());
  struct Case {
    int16_t track, max;
    int32_t rows;
    int16_t left, right;
  };
  for (const Case& c : std::vector<Case>{
           {0, 10, 5, 12, 14}, {0, 6, 5, 12, 14}, {0, 16, 5, 18, 20}, {1, 3, 5, 5, 7}, {1, 15, 5, 17, 19}}) {
    const auto got = SplitSegIndexes(c.track, c.max, c.rows);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->first, c.left) << c.track << "/" << c.max;
    EXPECT_EQ(got->second, c.right) << c.track << "/" << c.max;
  }
  EXPECT_FALSE(SplitSegIndexes(0, 32764, 5).has_value());
  EXPECT_TRUE(SplitSegIndexes(0, 32763, 5).has_value());
}

}  // namespace
