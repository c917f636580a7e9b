#pragma once
// The audio editor's undo history: one entry per segment operation, groups
// of entries undone and redone together by calling the window's operations
// again, and every step traced in the step log.  Group numbers are 32-bit;
// an entry is stored whole before it counts, and a log that cannot be
// written never stops an edit.  UI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audioeditor/CAudioSeg.h"
#include "audioeditor/history_host.h"
#include "audioeditor/wave_segment.h"

struct HistoryEntry {
  int32_t gid = 0;
  std::string action;
  CAudioSeg seg;
  // "Split": the track's MaxSegIndex when it was recorded.  An undo can
  // leave the track another one (a track emptied keeps its highest index),
  // and the redo must give the pieces the indexes later entries name.
  int16_t maxSegIndex = 0;
};

class CHistory {
 public:
  static constexpr int32_t kGrowth = 1024;

  // The log goes to logPath ("" for the temporary folder's step log).
  explicit CHistory(IHistoryHost& host, std::string logPath = "");
  ~CHistory();
  CHistory(const CHistory&) = delete;
  CHistory& operator=(const CHistory&) = delete;

  void ActionReset();
  void StartGroup();
  void EndGroup();
  void ActionAdd(std::string_view action, const IWaveSegment& waveSeg, int32_t posDiff, int32_t volDiff,
                 int32_t splitPos);
  bool CanUndo() const { return nCurrent != 0; }
  bool CanRedo() const { return nTop != nCurrent; }
  void Undo();
  void Redo();

  int32_t Capacity() const { return nCapacity; }
  int32_t Current() const { return nCurrent; }
  int32_t Top() const { return nTop; }
  int32_t Group() const { return nGroup; }
  // Entry n, 1-based, up to Top().
  const HistoryEntry& Entry(int32_t n) const { return entries_.at(static_cast<size_t>(n - 1)); }

 private:
  void UndoAction(const HistoryEntry& e);
  void RedoAction(const HistoryEntry& e);
  void BringUp(const HistoryEntry& e);
  void Log(int32_t gid, std::string_view text, const CAudioSeg& seg);

  IHistoryHost& host_;
  std::string logPath_;
  std::vector<HistoryEntry> entries_;
  int32_t nCapacity = 0;
  int32_t nGroup = 0;
  int32_t nCurrent = 0;
  int32_t nTop = 0;
  bool bInGroup = false;
  bool bLogStarted = false;
};
