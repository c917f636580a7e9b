// Narration placed on Track 2: the segment in the way, the segments pushed
// back for an import, the range cut out for a recording, each one undo.
#include <gtest/gtest.h>

#include "audioeditor/track2_placement.h"
#include "history_host_fixture.h"
#include "temp_dir.h"

namespace {

using audiotest::TrackHost;

// Track 2 of slide 1: segments 1, 3, 5 over [1000,1640), [3000,3640), [5000,5640).
class PlacementTest : public ::testing::Test {
 protected:
  PlacementTest() : history(host, dir.File("step_log_adv.txt")) {
    host.Attach(&history);
    host.Place3OnTrack2();
  }
  const CWaveTrack& T2() const { return host.tracks[1]; }
  std::string Spans() const {
    std::string s;
    for (int32_t n = 1; n <= T2().Count(); ++n)
      s += std::to_string(T2().item(n).pos) + "-" + std::to_string(T2().item(n).posEnd) + " ";
    return s;
  }
  testsupport::TempDir dir;
  TrackHost host;
  CHistory history;
};

TEST_F(PlacementTest, FindSegInRange) {
  struct Case {
    int32_t from, to;
    int16_t seg;
  } cases[] = {{900, 1100, 1}, {1200, 1300, 1}, {1640, 2900, -1}, {2900, 3100, 3}, {0, 10000, 1}, {5639, 6000, 5}};
  for (const Case& c : cases) EXPECT_EQ(audioeditor::FindSegInRange(T2(), 1, c.from, c.to), c.seg) << c.from;
  EXPECT_EQ(audioeditor::FindSegInRange(T2(), 2, 900, 1100), -1) << "another slide";
}

TEST_F(PlacementTest, AnImportInsideASegmentFollowsItAndPushesTheNextBack) {
  int32_t pos = 1200;
  history.StartGroup();
  audioeditor::MakeRoomForInsert(T2(), host, 1, pos, 2000, 1);
  history.EndGroup();
  EXPECT_EQ(pos, 1640);
  // [1640, 3640) for the new sound: 3 goes to 3640, 5 stays (a gap ends the chain).
  EXPECT_EQ(Spans(), "1000-1640 3640-4280 5000-5640 ");
  history.Undo();
  EXPECT_EQ(Spans(), "1000-1640 3000-3640 5000-5640 ");
}

TEST_F(PlacementTest, AnImportOverSeveralSegmentsPushesThemOneAfterAnother) {
  int32_t pos = 2900;
  audioeditor::MakeRoomForInsert(T2(), host, 1, pos, 2500, 3);
  EXPECT_EQ(pos, 2900);
  EXPECT_EQ(Spans(), "1000-1640 5400-6040 6040-6680 ");
}

TEST_F(PlacementTest, ARecordingOverTwoSegmentsCutsBothAndRemovesBetween) {
  history.StartGroup();
  audioeditor::ClearRangeForOverwrite(T2(), host, 1, 1200, 2000, 1);
  history.EndGroup();
  EXPECT_EQ(Spans(), "1000-1200 3200-3640 5000-5640 ");
  history.Undo();
  EXPECT_EQ(Spans(), "1000-1640 3000-3640 5000-5640 ");
  EXPECT_FALSE(history.CanUndo()) << "one undo step";
}

TEST_F(PlacementTest, ARecordingInsideOneSegmentTakesOutItsMiddle) {
  history.StartGroup();
  audioeditor::ClearRangeForOverwrite(T2(), host, 1, 3128, 256, 3);
  history.EndGroup();
  EXPECT_EQ(Spans(), "1000-1640 3000-3128 3384-3640 5000-5640 ");
  history.Undo();
  EXPECT_EQ(Spans(), "1000-1640 3000-3640 5000-5640 ");
  // Exactly over a segment: it goes whole.
  audioeditor::ClearRangeForOverwrite(T2(), host, 1, 5000, 640, 5);
  EXPECT_EQ(Spans(), "1000-1640 3000-3640 ");
}

}  // namespace
