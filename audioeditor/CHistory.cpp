#include "audioeditor/CHistory.h"

#include "audioeditor/step_log.h"

CHistory::CHistory(IHistoryHost& host, std::string logPath)
    : host_(host), logPath_(logPath.empty() ? audioeditor::StepLogPath() : std::move(logPath)) {
  nCapacity = kGrowth;
  entries_.resize(static_cast<size_t>(nCapacity));
  ActionReset();
}

CHistory::~CHistory() {
  if (bLogStarted) audioeditor::EndStepLog(logPath_);
}

void CHistory::ActionReset() {
  nGroup = 0;
  nTop = 0;
  nCurrent = 0;
}

void CHistory::StartGroup() {
  bInGroup = true;
  ++nGroup;
}

void CHistory::EndGroup() {
  // An empty group makes no undo step.
  if (nCurrent == 0 || Entry(nCurrent).gid != nGroup) --nGroup;
  bInGroup = false;
}

void CHistory::ActionAdd(std::string_view action, const IWaveSegment& w, int32_t posDiff, int32_t volDiff,
                         int32_t splitPos) {
  HistoryEntry e;
  e.gid = bInGroup ? nGroup : nGroup + 1;
  e.action = std::string(action);
  e.seg.pos = w.pos;
  e.seg.posEnd = w.posEnd;
  e.seg.srcFile = w.srcFile;
  e.seg.srcPos = w.srcPos;
  e.seg.srcPosEnd = w.srcPosEnd;
  e.seg.segIndex = w.segIndex;
  e.seg.slideIndex = w.slideIndex;
  e.seg.trackIndex = w.trackIndex;
  e.seg.volPercent = w.volPercent;
  e.seg.posDiff = posDiff;
  e.seg.volDiff = volDiff;
  e.seg.splitPos = splitPos;
  if (e.action == "Split") e.maxSegIndex = host_.MaxSegIndex(w.trackIndex);
  if (nCapacity == nCurrent) {
    entries_.resize(static_cast<size_t>(nCapacity) + kGrowth);
    nCapacity += kGrowth;
  }
  // Whole before it counts: a failure from here on leaves no half entry.
  entries_[static_cast<size_t>(nCurrent)] = e;
  nGroup = e.gid;
  ++nCurrent;
  nTop = nCurrent;
  Log(e.gid, e.action, e.seg);
}

void CHistory::Undo() {
  if (!CanUndo()) return;
  const int32_t g = Entry(nCurrent).gid;
  while (nCurrent > 0 && Entry(nCurrent).gid == g) {
    // A copy: the operations called back may not touch the entries.
    const HistoryEntry e = Entry(nCurrent);
    UndoAction(e);
    --nCurrent;
  }
}

void CHistory::Redo() {
  if (!CanRedo()) return;
  const int32_t g = Entry(nCurrent + 1).gid;
  while (nCurrent < nTop && Entry(nCurrent + 1).gid == g) {
    ++nCurrent;
    const HistoryEntry e = Entry(nCurrent);
    RedoAction(e);
  }
}

void CHistory::BringUp(const HistoryEntry& e) {
  if (e.seg.slideIndex != host_.CurrentRow()) host_.LoadSlide(e.seg.slideIndex);
  while (host_.Seeking()) host_.WaitEvents(50);
}

void CHistory::UndoAction(const HistoryEntry& e) {
  BringUp(e);
  Log(e.gid, "(U)" + e.action, e.seg);
  const CAudioSeg& s = e.seg;
  if (e.action == "Insert") {
    host_.RemoveWaveSeg(s.segIndex, true);
  } else if (e.action == "Remove") {
    host_.InsertWaveSeg(s.trackIndex, s.segIndex, s.srcFile, s.pos, s.duration(), s.srcPos, s.volPercent, true);
  } else if (e.action == "Split") {
    host_.MergeWaveSeg(s.segIndex, s.splitPos, s.trackIndex);
  } else if (e.action == "Move") {
    host_.MoveWaveSeg(s.segIndex, -s.posDiff, false, true);
  } else if (e.action == "VolAdjust") {
    host_.VolAdjust(s.segIndex, -s.volDiff, true);
  }
}

void CHistory::RedoAction(const HistoryEntry& e) {
  BringUp(e);
  Log(e.gid, "(R)" + e.action, e.seg);
  const CAudioSeg& s = e.seg;
  if (e.action == "Insert") {
    host_.InsertWaveSeg(s.trackIndex, s.segIndex, s.srcFile, s.pos, s.duration(), s.srcPos, s.volPercent, true);
  } else if (e.action == "Remove") {
    host_.RemoveWaveSeg(s.segIndex, true);
  } else if (e.action == "Split") {
    host_.SetMaxSegIndex(s.trackIndex, e.maxSegIndex);
    host_.SplitWaveSeg(s.segIndex, s.splitPos, true);
  } else if (e.action == "Move") {
    host_.MoveWaveSeg(s.segIndex, s.posDiff, false, true);
  } else if (e.action == "VolAdjust") {
    host_.VolAdjust(s.segIndex, s.volDiff, true);
  }
}

void CHistory::Log(int32_t gid, std::string_view text, const CAudioSeg& seg) {
  if (!bLogStarted) {
    bLogStarted = true;
    audioeditor::StartStepLog(logPath_);
  }
  audioeditor::AppendStepLog(logPath_, audioeditor::StepLogLine(gid, text, seg));
}
