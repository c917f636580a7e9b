// The segment edits' arithmetic: where a split cuts the values, how far a
// dragged segment goes, the track-edit menu's enabling and Remove's
// refusals; and where a page row's thumbnail comes from.
#include <gtest/gtest.h>

#include "audioeditor/page_thumbnail.h"
#include "audioeditor/segment_edit_rules.h"

#include <cmath>

namespace ed = audioeditor::edits;
namespace pg = audioeditor::pages;

namespace {

TEST(EditRulesTest, SplitValueIndex) {
  struct Case {
    int32_t pos, posEnd;
    size_t n;
    int32_t split;
    std::optional<int32_t> k;
  } cases[] = {
      {0, 1280, 20, 640, 11},              // 64 ms a value, the middle
      {0, 1280, 20, 64, 2},                // the first piece keeps one value
      {0, 1280, 20, 1216, 20},             // the last piece keeps one value
      {0, 1280, 20, 1250, std::nullopt},   // inside the last value: no right value
      {0, 1280, 20, 30, 2},                // inside the first value: it goes left
      {0, 1000, 16, 960, std::nullopt},    // the Part's own example of no k
      {0, 1280, 20, 0, std::nullopt},      // at the start
      {0, 1280, 20, 1280, std::nullopt},   // at the end
      {5000, 9000, 62, 7000, 32},          // m = 64.5: 5000 + 64.5 * 31 >= 7000
      {0, 1280, 1, 640, std::nullopt},     // one value cannot be shared
  };
  for (const Case& c : cases) EXPECT_EQ(ed::SplitValueIndex(c.pos, c.posEnd, c.n, c.split), c.k) << c.split;
}

TEST(EditRulesTest, CutSamplesKeepsOrderAndCount) {
  const std::vector<int16_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const ed::SplitSamples s = ed::CutSamples(all, 4);
  EXPECT_EQ(s.left, (std::vector<int16_t>{0, 1, 2}));
  EXPECT_EQ(s.right, (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 9}));
}

TEST(EditRulesTest, AlignDown64) {
  EXPECT_EQ(ed::AlignDown64(1000), 960);
  EXPECT_EQ(ed::AlignDown64(1024), 1024);
  EXPECT_EQ(ed::AlignDown64(63), 0);
}

// A segment of 1280 ms (20 columns at zoom 1) on a slide starting at 10 s.
ed::DragInput Seg(float left, double dx) {
  ed::DragInput in;
  in.left = left;
  in.width = 21;
  in.dx = dx;
  in.slideStart = 10000;
  in.duration = 1280;
  in.zoom = 1;
  return in;
}

TEST(EditRulesTest, DragFunctionTable) {
  struct Case {
    const char* what;
    ed::DragInput in;
    float left;
    int32_t pos;
  };
  ed::DragInput prev = Seg(100, -95);
  prev.prev = {true, 0, 11, 10000, 10640};  // ends at column 10
  ed::DragInput next = Seg(100, 200);
  next.next = {true, 200, 11, 22800, 23440};  // starts at column 200
  ed::DragInput prevFar = Seg(100, -10);
  prevFar.prev = {true, 0, 11, 10000, 10640};
  ed::DragInput edge = Seg(16000, 1000);
  ed::DragInput fine = Seg(100, 10.4);
  fine.zoom = 4;
  const Case cases[] = {
      {"a free move snaps to the column's time", Seg(100, 10), 110, 10000 + 110 * 64},
      {"half a column rounds", Seg(100, 10.6), 111, 10000 + 111 * 64},
      {"past the slide's start stops at column 0 and the slide's start", Seg(10, -50), 0, 10000},
      {"against the previous segment: one shared column, its end", prev, 10, 10640},
      {"free near the previous segment", prevFar, 90, 10000 + 90 * 64},
      {"against the next segment: ends at its start", next, 180, 22800 - 1280},
      {"the canvas' right edge", edge, 16362, 10000 + 16382 * 64 - 1280},
      {"a coarser zoom", fine, 110, 10000 + 110 * 4 * 64},
  };
  for (const Case& c : cases) {
    const ed::DragOutput out = ed::DragStep(c.in);
    EXPECT_EQ(out.left, c.left) << c.what;
    EXPECT_EQ(out.pos, c.pos) << c.what;
  }
}

struct Tracks {
  audioeditor::WaveTracks t;
  MemoryWaveSegment* Add(int16_t track, int16_t index, int32_t slide, int32_t pos, int32_t end, float left,
                         float width, bool selected) {
    auto w = std::make_unique<MemoryWaveSegment>();
    MemoryWaveSegment* p = w.get();
    EXPECT_TRUE(t[size_t(track)].Add(std::move(w), index, slide, track, pos, end, {}, "m", pos, end, 100));
    p->Left = left;
    p->Width = width;
    p->selected = selected;
    return p;
  }
};

TEST(EditRulesTest, MenuEnablingFollowsSelectionAndPlayLine) {
  Tracks k;
  k.Add(0, 2, 1, 0, 6400, 0, 101, true);
  k.t[0].selected = true;
  struct Case {
    float line;
    bool split;
  } cases[] = {{50, true}, {1, false}, {2, true}, {98, true}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    const ed::TrackMenuState s = ed::TrackMenuEnabling(k.t, 1, {c.line, 0});
    EXPECT_TRUE(s.remove);
    EXPECT_EQ(s.split, c.split) << c.line;
  }
  // Nothing selected on this slide: both off.
  k.t[0].item(1).selected = false;
  const ed::TrackMenuState none = ed::TrackMenuEnabling(k.t, 1, {50, 0});
  EXPECT_FALSE(none.remove);
  EXPECT_FALSE(none.split);
  // A selected segment of another slide does not count.
  k.t[0].item(1).selected = true;
  EXPECT_FALSE(ed::TrackMenuEnabling(k.t, 2, {50, 0}).remove);
}

TEST(EditRulesTest, RemoveRefusals) {
  Tracks k;
  k.Add(0, 2, 1, 0, 2000, 0, 32, true);
  k.Add(0, 8, 1, 2000, 4000, 31, 32, false);
  k.Add(1, 1, 1, 0, 1000, 0, 16, true);
  k.t[0].selected = true;
  EXPECT_EQ(ed::CheckRemove(k.t, 1, true, false), ed::RemoveRefusal::Seeking);
  EXPECT_EQ(ed::CheckRemove(k.t, 1, false, true), ed::RemoveRefusal::VideoRecords);
  EXPECT_EQ(ed::CheckRemove(k.t, 1, false, false), ed::RemoveRefusal::None);
  EXPECT_EQ(ed::SegmentsToRemove(k.t, 1), (std::vector<int16_t>{2}));
  // Every Track 1 segment of the slide selected: refused.
  k.t[0].item(2).selected = true;
  EXPECT_EQ(ed::CheckRemove(k.t, 1, false, false), ed::RemoveRefusal::WholeTrack1);
  // The same on Track 2 removes them all, and video records do not matter.
  k.t[0].selected = false;
  k.t[1].selected = true;
  EXPECT_EQ(ed::CheckRemove(k.t, 1, false, true), ed::RemoveRefusal::None);
  EXPECT_EQ(ed::SegmentsToRemove(k.t, 1), (std::vector<int16_t>{1}));
}

TEST(PageThumbnailTest, NamesSizesAndRectangles) {
  EXPECT_EQ(pg::ThumbnailName("html3/index.html"), "html3");
  EXPECT_EQ(pg::ThumbnailName("index.html"), "");
  EXPECT_EQ(pg::ThumbnailName("../x/index.html"), "");
  EXPECT_EQ(pg::ThumbnailName("/etc/passwd"), "");

  const auto v = pg::ReadVideoSize("<video><width>320</width><height>240</height></video>");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->width, 320);
  EXPECT_EQ(v->height, 240);
  EXPECT_FALSE(pg::ReadVideoSize("<video><width>320</width></video>"));
  EXPECT_FALSE(pg::ReadVideoSize("<width>wide</width><height>240</height>"));

  const pg::Rect area{100, 50, 739, 529};  // 640 x 480 (right and bottom inclusive)
  const pg::Rect whole = pg::CaptureRect(area, std::nullopt);
  EXPECT_EQ(whole.left, 102);
  EXPECT_EQ(whole.bottom, 527);
  // A 320 x 240 video: centred across, 30 pixels above the middle.
  const pg::Rect video = pg::CaptureRect(area, pg::VideoSize{320, 240});
  const int32_t left = static_cast<int32_t>(std::nearbyint((639 - 320) / 2.0 + 100));
  const int32_t top = static_cast<int32_t>(std::nearbyint((479 - 240) / 2.0 + 50 - 30));
  EXPECT_EQ(video.left, left + 2);
  EXPECT_EQ(video.top, top + 2);
  EXPECT_EQ(video.right, left + 318);
  EXPECT_EQ(video.bottom, top + 238);
}

}  // namespace
