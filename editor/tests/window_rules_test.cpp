// The main window's number rules: the 64-ms grid of marks and frame steps,
// the video area and the placement of the controls (an empty project's 0 x 0
// picture included), cut toolbar captions, the toolbar's enabling, the seek
// bar's target and the trim markers.
#include "editor/program/editor_rules.h"

#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace {

using namespace editorRules;

TEST(WindowRulesTest, MarksRoundDownAndFrameStepsRoundUpToTheTimeGrid) {
  const std::pair<int32_t, int32_t> down[] = {{1000, 960}, {1063, 1024}, {12345, 12288}, {0, 0}, {64, 64}, {63, 0}};
  for (const auto& [t, want] : down) EXPECT_EQ(RoundDown64(t), want) << t;
  const std::pair<int32_t, int32_t> up[] = {{0, 0}, {1, 64}, {64, 64}, {65, 128}, {12289, 12352}};
  for (const auto& [t, want] : up) EXPECT_EQ(RoundUp64(t), want) << t;
}

TEST(WindowRulesTest, VideoAreaFitsThePictureIntoTheFrame) {
  struct Case {
    const char* what;
    int frameW, frameH, picW, picH, vw, vh;
  } cases[] = {
      // Wider frame: as high as the frame less 10; 935 is cut to 932.
      {"wide frame", 1050, 536, 1280, 720, 932, 524},
      // Narrower frame: as wide as the frame less 2 (598, cut to 596).
      {"narrow frame", 600, 600, 1280, 720, 596, 335},
      // As wide as the frame less 2 would be higher than the frame less 10.
      {"too high", 400, 300, 1024, 768, 384, 288},
      // A width of 643 becomes 640 and the height follows from 640.
      {"643 to 640", 800, 110, 643, 100, 640, 100},
      // Scaled up as well as down.
      {"small picture", 1050, 536, 320, 240, 700, 525},
      {"empty project", 1050, 536, 0, 0, 0, 0},
      {"no frame", 2, 10, 1280, 720, 0, 0},
      {"negative frame", -5, -5, 1280, 720, 0, 0},
  };
  for (const Case& c : cases) {
    const Size v = VideoArea(c.frameW, c.frameH, c.picW, c.picH);
    EXPECT_EQ(v.w, c.vw) << c.what;
    EXPECT_EQ(v.h, c.vh) << c.what;
    EXPECT_EQ(v.w % 4, 0) << c.what;
  }
}

TEST(WindowRulesTest, LayoutPlacesTheControlsByTheWindowSize) {
  const Layout l = ComputeLayout(1280, 720, 60, 300, 700, 1280, 720);
  EXPECT_EQ(l.videoFrame.top, 720 - 137 - 45);
  EXPECT_EQ(l.videoFrame.width, 192);
  EXPECT_EQ(l.picVideo.left, l.videoFrame.left + 16);
  EXPECT_EQ(l.picVideo.top, l.videoFrame.top + 8);
  EXPECT_EQ(l.chkDefaultCursor.top, l.videoFrame.top - 27);
  EXPECT_EQ(l.chkIndexType.top, l.chkDefaultCursor.top - 25);
  EXPECT_EQ(l.grid.top, 60);
  EXPECT_EQ(l.grid.width, 193);
  EXPECT_EQ(l.grid.bottom(), l.chkIndexType.top - 3);
  EXPECT_EQ(l.zqFrame.left, l.grid.right() + 7);
  EXPECT_EQ(l.zqFrame.width, 1280 - l.zqFrame.left - 24);
  EXPECT_EQ(l.zqFrame.height, l.videoFrame.top + 137 - 60 - 60);
  // The player is centred in the frame, its border 1 px around it.
  EXPECT_EQ(l.player.left, l.zqFrame.left + (l.zqFrame.width - l.player.width) / 2);
  EXPECT_EQ(l.player.top, l.zqFrame.top + (l.zqFrame.height - l.player.height) / 2);
  EXPECT_EQ(l.border.left, l.player.left - 1);
  EXPECT_EQ(l.border.width, l.player.width + 2);
  EXPECT_EQ(l.progCtrl.top, l.zqFrame.bottom() + 16);
  EXPECT_EQ(l.progCtrl.height, 10);
  EXPECT_EQ(l.progCtrl.width, l.zqFrame.width);
  EXPECT_EQ(l.vcrLeft, l.zqFrame.left + (l.zqFrame.width - 700) / 2);
  EXPECT_EQ(l.vcrTop, l.progCtrl.top + 14);
  EXPECT_TRUE(l.videoPlaced);

  // An odd grid height loses one pixel; a strip wider than the frame starts
  // at the frame's left.
  const Layout odd = ComputeLayout(1280, 720, 60, 301, 5000, 1280, 720);
  EXPECT_EQ(odd.grid.height, l.grid.height - 1);
  EXPECT_EQ(odd.vcrLeft, odd.zqFrame.left);
}

TEST(WindowRulesTest, EmptyProjectAndTinyWindowsLayOutWithoutDividingByZero) {
  const Layout empty = ComputeLayout(1280, 720, 60, 300, 700, 0, 0);
  EXPECT_FALSE(empty.videoPlaced);
  EXPECT_EQ(empty.player.width, 0);
  EXPECT_EQ(empty.player.height, 0);
  EXPECT_EQ(empty.player.left, empty.zqFrame.left + empty.zqFrame.width / 2);
  const Layout tiny = ComputeLayout(10, 10, 60, 0, 700, 1280, 720);
  EXPECT_GE(tiny.grid.height, 0);
  EXPECT_GE(tiny.zqFrame.width, 0);
  EXPECT_GE(tiny.zqFrame.height, 0);
  EXPECT_EQ(tiny.player.width, 0);
}

TEST(WindowRulesTest, CutCaptionsKeepThreeCharactersAndTwoFullStops) {
  const std::pair<std::string, std::string> cases[] = {
      {"Delete", "Del.."}, {"Abc", "Abc.."}, {"Up", "Up"}, {"", ""}, {"Übersicht", "Übe.."}, {"索引编辑", "索引编.."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CutCaption(in), want) << in;
}

const std::vector<std::string> kKeys = {"Delete", "AddIndex", "RemoveIndex", "Edit", "Up", "Down", "Left",
                                        "Right",  "Undo",     "Redo",        "Save", "Exit"};

// Rows of a grid: 'm' a media row, 'p' a page row.
ToolbarInput Input(const std::string& rows, std::vector<int> selection) {
  ToolbarInput in;
  bool media = false;
  for (char c : rows) {
    in.facts.push_back({c == 'p', media});
    media = media || c == 'm';
  }
  in.rows = static_cast<int>(rows.size());
  in.selection = selection;
  in.selectedRow = selection.empty() ? 0 : selection.front();
  return in;
}

TEST(WindowRulesTest, ToolbarFollowsHistoryOptionsAndSelection) {
  struct Case {
    const char* what;
    ToolbarInput in;
    std::map<std::string, bool> want;
  };
  ToolbarInput undo = Input("mmm", {2});
  undo.canUndo = true;
  ToolbarInput redo = Input("mmm", {2});
  redo.canRedo = true;
  ToolbarInput saved = Input("mmm", {2});
  saved.backupExists = true;
  ToolbarInput option = Input("mmm", {2});
  option.optionsChanged = true;
  const Case cases[] = {
      {"fresh, first row", Input("mmm", {1}),
       {{"Undo", false}, {"Redo", false}, {"Save", false}, {"Up", false}, {"Down", true}, {"RemoveIndex", false},
        {"AddIndex", true}, {"Delete", true}, {"Exit", true}}},
      {"last row", Input("mmm", {3}), {{"Up", true}, {"Down", false}, {"RemoveIndex", true}}},
      {"undo", undo, {{"Undo", true}, {"Save", true}, {"Redo", false}}},
      {"redo", redo, {{"Undo", false}, {"Save", false}, {"Redo", true}}},
      {"saved once", saved, {{"Undo", false}, {"Save", true}}},
      {"option changed", option, {{"Undo", false}, {"Save", true}}},
      {"page in the selection", Input("mpm", {2, 3}), {{"AddIndex", false}, {"RemoveIndex", false}}},
      {"page above the first media row", Input("pmm", {2}), {{"AddIndex", true}, {"RemoveIndex", false}}},
      {"media rows after the first", Input("mmm", {2, 3}), {{"AddIndex", true}, {"RemoveIndex", true}}},
  };
  for (const Case& c : cases) {
    const ToolbarState s = SetToolbarRules(c.in, kKeys);
    EXPECT_EQ(s.buttons.size(), kKeys.size()) << c.what;
    for (const auto& [key, on] : c.want) EXPECT_EQ(s.buttons.at(key), on) << c.what << ": " << key;
  }
}

TEST(WindowRulesTest, PlayerButtonsFollowTheSelectedRow) {
  const ToolbarState first = SetToolbarRules(Input("mmm", {1}), kKeys);
  EXPECT_FALSE(first.cmdPrev);
  EXPECT_TRUE(first.cmdNext);
  EXPECT_TRUE(first.cmdPrevFrame);
  EXPECT_FALSE(first.cmdThumb);
  const ToolbarState last = SetToolbarRules(Input("mmm", {3}), kKeys);
  EXPECT_TRUE(last.cmdPrev);
  EXPECT_FALSE(last.cmdNext);
  // A page row alone: no frame steps, a thumbnail; with another row no
  // thumbnail.
  const ToolbarState page = SetToolbarRules(Input("mpm", {2}), kKeys);
  EXPECT_FALSE(page.cmdPrevFrame);
  EXPECT_FALSE(page.cmdNextFrame);
  EXPECT_TRUE(page.cmdThumb);
  const ToolbarState pages = SetToolbarRules(Input("mpp", {2, 3}), kKeys);
  EXPECT_FALSE(pages.cmdThumb);
}

TEST(WindowRulesTest, CollectedPointsDialogLeavesOnlyTheIndexButtons) {
  ToolbarInput in = Input("mmm", {2});
  in.inteIndexMode = true;
  in.canUndo = true;
  const ToolbarState s = SetToolbarRules(in, kKeys);
  for (const auto& [key, on] : s.buttons)
    EXPECT_EQ(on, key == "AddIndex" || key == "RemoveIndex") << key;
  EXPECT_FALSE(s.playerButtonsChanged);
}

TEST(WindowRulesTest, SeekBarReleaseSeeksInKeptTimeOnTheTimeGrid) {
  editortest::GridModel g;
  g.Load(30016, {{"a", "0", ""}, {"b", "10048", ""}, {"c", "20032", ""}});
  const int32_t pos = 10048, end = 20032, len = end - pos;
  struct Case {
    float value;
    int32_t want;
  } plain[] = {{0.0f, 10048}, {0.5f, 15040}, {1.0f, 19968}, {0.999f, 19968}};
  for (const Case& c : plain) EXPECT_EQ(SeekBarTarget(g.grid, 2, c.value, len, pos, end), c.want) << c.value;
  // With a piece cut out, the bar is the kept time: its middle lies behind
  // the piece.
  g.grid.RemoveSeg(12032, 14016);
  const int32_t kept = g.grid.GetRemoveSegLen(2);
  ASSERT_EQ(kept, len - 1984);
  EXPECT_EQ(SeekBarTarget(g.grid, 2, 0.5f, kept, pos, end), 16000);
  EXPECT_EQ(SeekBarTarget(g.grid, 2, 1.0f, kept, pos, end), 19968);
}

TEST(WindowRulesTest, TrimMarkersStandOverTheirKeptTime) {
  // Centred on the bar's inner width (less its 3 border pixels).
  EXPECT_EQ(MarkerX(100, 403, 0, 8000, 10), 100 + 1 - 5);
  EXPECT_EQ(MarkerX(100, 403, 8000, 8000, 10), 100 + 1 + 400 - 5);
  EXPECT_EQ(MarkerX(100, 403, 2000, 8000, 10), 100 + 1 + 100 - 5);
  // No kept length: at the bar's start, no division.
  EXPECT_EQ(MarkerX(100, 403, 2000, 0, 10), 100 + 1 - 5);
}

TEST(WindowRulesTest, ARowIsNeverTrimmedToNothing) {
  EXPECT_FALSE(LeavesSomething(3008, 0, 3008));
  EXPECT_FALSE(LeavesSomething(3008, 0, 4000));
  EXPECT_TRUE(LeavesSomething(3008, 64, 3008));
  EXPECT_TRUE(LeavesSomething(3008, 0, 2944));
}

}  // namespace

namespace {

TEST(WindowRulesTest, DropGapIsTheNearestGapBetweenRows) {
  // Rows of 20 px from y = 0; row 7 spans 120..140.
  struct Case {
    int y, cellRow, after, lineY;
  } cases[] = {
      {125, 7, 6, 120},  // upper half of row 7
      {130, 7, 7, 140},  // the middle belongs to the lower half
      {139, 7, 7, 140},
      {-3, 0, 0, 0},     // above the first row
      {0, 0, 0, 0},
      {250, 0, 10, 200},  // below the last of ten rows
  };
  for (const Case& c : cases) {
    const DropGap g = DropGapFromPoint(c.y, c.cellRow, (c.cellRow - 1) * 20, 20, 0, 200, 10);
    EXPECT_EQ(g.after, c.after) << c.y;
    EXPECT_EQ(g.lineY, c.lineY) << c.y;
  }
}

TEST(WindowRulesTest, ABlockDropsOnlyOutsideItsOwnGaps) {
  const std::vector<int> block = {3, 4, 5};
  const std::pair<int, bool> cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false},
                                        {5, false}, {6, true},  {8, true}};
  for (const auto& [after, can] : cases) EXPECT_EQ(CanDropAt(block, after), can) << after;
  EXPECT_FALSE(CanDropAt({2, 4}, 7)) << "rows with a gap are no block";
  EXPECT_FALSE(CanDropAt({}, 1));
  EXPECT_TRUE(IsSelectionContiguous({}));
  EXPECT_TRUE(IsSelectionContiguous({4}));
  EXPECT_FALSE(IsSelectionContiguous({1, 3}));
}

}  // namespace
