// The edit history: groups undone and redone whole through the window's
// operations, its growth, its step log, and any sequence of edits undone
// to the start and redone to the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

#include "audioeditor/step_log.h"
#include "history_host_fixture.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"
#include "temp_dir.h"

namespace {

using audiotest::TrackHost;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : history(host, dir.File("step_log_adv.txt")) { host.Attach(&history); }
  testsupport::TempDir dir;
  TrackHost host;
  CHistory history;
};

TEST_F(HistoryTest, AFreshHistoryHasNothingToUndoOrRedo) {
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  history.Undo();
  history.Redo();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(HistoryTest, SingleActionsGoBackOneAtATimeAndANewOneDropsTheRedo) {
  host.VolAdjust(2, -10, false);           // A
  host.MoveWaveSeg(2, 640, false, false);  // B
  host.VolAdjust(2, 30, false);            // C
  ASSERT_EQ(history.Top(), 3);
  EXPECT_EQ(history.Entry(3).gid, 3);
  history.Undo();
  EXPECT_EQ(host.tracks[0].Find(2)->volPercent, 90);
  EXPECT_EQ(host.tracks[0].Find(2)->pos, 640);
  history.Undo();
  EXPECT_EQ(host.tracks[0].Find(2)->pos, 0);
  EXPECT_EQ(host.tracks[0].Find(2)->posEnd, 8000);
  history.Redo();
  EXPECT_EQ(host.tracks[0].Find(2)->pos, 640);
  EXPECT_TRUE(history.CanRedo());
  host.MoveWaveSeg(2, -64, false, false);  // D
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.Top(), 3);
}

TEST_F(HistoryTest, AGroupOfRemovesComesBackLastRemovedFirst) {
  host.Place3OnTrack2();
  history.ActionReset();
  history.StartGroup();
  for (int16_t s : {1, 3, 5}) host.RemoveWaveSeg(s, false);
  history.EndGroup();
  EXPECT_EQ(host.tracks[1].Count(), 0);
  host.calls.clear();
  history.Undo();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Insert 5", "Insert 3", "Insert 1"}));
  EXPECT_EQ(host.tracks[1].Count(), 3);
  EXPECT_FALSE(history.CanUndo());
  host.calls.clear();
  history.Redo();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Remove 1", "Remove 3", "Remove 5"}));
  EXPECT_FALSE(history.CanRedo());
}

TEST_F(HistoryTest, AnEmptyGroupMakesNoStep) {
  host.VolAdjust(2, 5, false);
  history.StartGroup();
  history.EndGroup();
  host.VolAdjust(4, 5, false);
  EXPECT_EQ(history.Entry(2).gid, 2);
  // After an undo the entry in effect belongs to an older group.
  history.Undo();
  history.StartGroup();
  history.EndGroup();
  EXPECT_EQ(history.Group(), 2);
}

TEST_F(HistoryTest, UndoTakesMovesAndVolumesBackByTheirOwnAmount) {
  host.row = 2;
  host.MoveWaveSeg(4, 640, false, false);
  host.VolAdjust(4, -20, false);
  host.calls.clear();
  history.Undo();
  history.Undo();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"VolAdjust 4 20", "Move 4 -640"}));
  EXPECT_EQ(host.tracks[0].Find(4)->volPercent, 100);
  EXPECT_EQ(host.tracks[0].Find(4)->pos, 10000);
}

// Undoing the split of the track's last segments empties the track, which
// keeps its highest index; the redone split must still give the pieces the
// indexes that the entries after it name.
TEST_F(HistoryTest, ARedoneSplitGivesThePiecesTheirFirstIndexes) {
  host.row = 1;
  host.RemoveWaveSeg(2, false);
  host.row = 2;
  host.RemoveWaveSeg(4, false);
  host.row = 3;
  host.SplitWaveSeg(6, 24096, false);
  ASSERT_NE(host.tracks[0].Find(10), nullptr);
  host.VolAdjust(10, 50, false);
  const std::string end = host.State();
  while (history.CanUndo()) history.Undo();
  while (history.CanRedo()) history.Redo();
  EXPECT_EQ(host.State(), end);
  ASSERT_NE(host.tracks[0].Find(10), nullptr);
  EXPECT_EQ(host.tracks[0].Find(10)->volPercent, 150);
}

TEST_F(HistoryTest, ReplayBringsUpTheEntrysSlideAndWaitsForItsSeek) {
  host.row = 2;
  host.VolAdjust(4, 10, false);
  host.row = 3;
  host.calls.clear();
  history.Undo();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"LoadSlide 2", "VolAdjust 4 -10"}));
  EXPECT_EQ(host.waited, 100) << "two polls of 50 ms";
  host.calls.clear();
  history.Redo();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"VolAdjust 4 10"})) << "slide 2 is current";
}

TEST_F(HistoryTest, TheHistoryGrowsAndKeepsEveryEntry) {
  EXPECT_EQ(history.Capacity(), 1024);
  for (int i = 0; i < 1025; ++i) host.VolAdjust(2, 1, false);
  EXPECT_EQ(history.Capacity(), 2048);
  EXPECT_EQ(host.tracks[0].Find(2)->volPercent, 1125);
  int undone = 0;
  for (; history.CanUndo(); ++undone) history.Undo();
  EXPECT_EQ(undone, 1025);
  EXPECT_EQ(host.tracks[0].Find(2)->volPercent, 100);
}

TEST_F(HistoryTest, GroupNumbersPassSixteenBits) {
  for (int i = 0; i < 40000; ++i) history.ActionAdd("VolAdjust", *host.tracks[0].Find(2), 0, 1, 0);
  EXPECT_EQ(history.Entry(40000).gid, 40000);
  host.calls.clear();
  history.Undo();
  EXPECT_EQ(host.calls.size(), 1u) << "entry 40000 is a group of its own";
}

TEST_F(HistoryTest, AStepLogThatCannotBeWrittenDoesNotStopTheEdit) {
  TrackHost h;
  CHistory unlogged(h, dir.File("no/such/folder/step_log_adv.txt"));
  h.Attach(&unlogged);
  h.VolAdjust(2, 10, false);
  ASSERT_EQ(unlogged.Top(), 1);
  EXPECT_EQ(unlogged.Entry(1).seg.volDiff, 10);
  EXPECT_EQ(unlogged.Entry(1).action, "VolAdjust");
  unlogged.Undo();
  EXPECT_EQ(h.tracks[0].Find(2)->volPercent, 100);
}

TEST_F(HistoryTest, TheStepLogListsEntriesAndReplays) {
  host.MoveWaveSeg(4, 640, false, false);
  host.SplitWaveSeg(2, 4096, false);
  history.Undo();
  const std::string log = ReadAll(dir.File("step_log_adv.txt"));
  EXPECT_NE(log.find("\r\n=== Begin ("), std::string::npos);
  EXPECT_NE(log.find("GID,    Action,     seg,    track,  slide,  pos,    end,    split,  posDif, sPos,   sEnd,   "
                     "volDif, File\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("1   \tMove    \t4     \t0    \t2    \t10000 \t18000 \t0     \t640   \t10000 \t18000 \t0   "
                     "\tmedia.zq\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("2   \t(U)Split\t2     \t0    \t1    \t0     \t8000  \t4096  \t0     \t0     \t8000  \t0   "
                     "\tmedia.zq\r\n"),
            std::string::npos)
      << log;
}

TEST(StepLogTest, TheLogIsAFileOfThisProcessInsideItsOwnWorkingFolder) {
  const std::string path = audioeditor::StepLogPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(plat::FolderOf(path), plat::OwnWorkingFolder());
  EXPECT_EQ(path, audioeditor::StepLogPath()) << "one log for the process";
  ASSERT_TRUE(audioeditor::StartStepLog(path));
  EXPECT_FALSE(plat::IsFile(plat::PathJoin(plat::TempFolder(), "step_log_adv.txt")))
      << "the fixed shared name is not written";
  struct stat st {};
  ASSERT_EQ(::stat(plat::OwnWorkingFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "others cannot reach into the folder";
}

TEST(StepLogTest, ALongLogKeepsItsTailBeforeTheNewBeginLine) {
  testsupport::TempDir dir;
  struct Case {
    size_t size, kept;
  };
  for (const Case& c : std::vector<Case>{{40000, 32769}, {32768, 32768}, {32769, 32769}, {0, 0}}) {
    std::string old;
    for (size_t i = 0; i < c.size; ++i) old += static_cast<char>('a' + i % 26);
    const std::string path = dir.Write("log.txt", old);
    ASSERT_TRUE(audioeditor::StartStepLog(path));
    const std::string now = ReadAll(path);
    ASSERT_GE(now.size(), c.kept);
    EXPECT_EQ(now.substr(0, c.kept), old.substr(old.size() - c.kept)) << c.size;
    EXPECT_EQ(now.substr(c.kept, 13), "\r\n=== Begin (") << c.size;
  }
}

TEST(StepLogTest, ColumnsArePaddedButNeverCut) {
  CAudioSeg s;
  s.segIndex = 12345;
  s.pos = 12345678;
  s.srcFile = "/t/narration 1.zqa";
  const std::string line = audioeditor::StepLogLine(7, "(R)VolAdjust", s);
  EXPECT_EQ(line.substr(0, 31), "7   \t(R)VolAdjust\t12345 \t0    \t");
  EXPECT_NE(line.find("\t12345678\t"), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 16), "\tnarration 1.zqa");
}

// No other segment of the track and slide overlaps [pos, posEnd).
bool Free(const CWaveTrack& t, int32_t slide, int32_t pos, int32_t posEnd, const IWaveSegment* self) {
  for (int32_t n = 1; n <= t.Count(); ++n) {
    const IWaveSegment& s = t.item(n);
    if (&s != self && s.slideIndex == slide && s.pos < posEnd && pos < s.posEnd) return false;
  }
  return true;
}

// Any sequence of commands on any slides, each one group as the window's
// commands make them: undone whole it gives back the start, redone whole
// the end, with every segment where and as it was.
TEST(HistoryPropertyTest, UndoingEverythingGivesBackTheStartAndRedoingGivesTheEnd) {
  testsupport::TempDir dir;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TrackHost host;
    CHistory history(host, dir.File("log.txt"));
    host.Attach(&history);
    const std::string start = host.State();
    for (int command = 0; command < 15; ++command) {
      host.row = pick(1, TrackHost::kRows);
      const int ops = pick(1, 3);
      if (ops > 1) history.StartGroup();
      for (int op = 0; op < ops; ++op) {
        std::vector<IWaveSegment*> here;
        for (CWaveTrack& t : host.tracks)
          for (int32_t n = 1; n <= t.Count(); ++n)
            if (t.item(n).slideIndex == host.row) here.push_back(&t.item(n));
        IWaveSegment* w = here.empty() ? nullptr : here[size_t(pick(0, int(here.size()) - 1))];
        switch (w ? pick(0, 4) : 0) {
          case 0: {
            // Where nothing of Track 2 lies yet, as importing makes room first.
            const int32_t pos = (host.row - 1) * 10000 + 64 * pick(0, 100), len = 64 * pick(1, 40);
            if (Free(host.tracks[1], host.row, pos, pos + len, nullptr)) {
              const int16_t next2 = *audioeditor::NextTrack2SegIndex(host.tracks[1].MaxSegIndex);
              host.InsertWaveSeg(1, next2, "/t/n" + std::to_string(next2) + ".zqa", pos, len, 64 * pick(0, 9), 100,
                                 false);
            }
            break;
          }
          case 1:
            host.RemoveWaveSeg(w->segIndex, false);
            break;
          case 2:
            if (w->duration() >= 128)
              host.SplitWaveSeg(w->segIndex, w->pos + 64 * pick(1, w->duration() / 64 - 1), false);
            break;
          case 3: {
            // A drag stops at the neighbours.
            const int32_t d = 64 * pick(-20, 20);
            if (Free(host.tracks[size_t(w->trackIndex)], host.row, w->pos + d, w->posEnd + d, w))
              host.MoveWaveSeg(w->segIndex, d, false, false);
            break;
          }
          case 4:
            host.VolAdjust(w->segIndex, 10 * pick(-12, 12), false);
            break;
        }
      }
      if (ops > 1) history.EndGroup();
    }
    const std::string end = host.State();
    while (history.CanUndo()) history.Undo();
    ASSERT_EQ(host.State(), start) << "seed " << seed;
    while (history.CanRedo()) history.Redo();
    std::string trail;
    for (const std::string& s : host.calls) trail += s + "; ";
    ASSERT_EQ(host.State(), end) << "seed " << seed << "\n" << trail;
  }
}

}  // namespace
