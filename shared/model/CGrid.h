#pragma once
// The index model of the editors: the index lives in the cells of the grid
// that shows it, and this class is the only writer of their texts.  Beside
// the cells it keeps the undo history of index edits and the media pieces
// the user has cut out, with the mapping between media time and a row's
// shortened timeline.  UI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appbase/project_index.h"
#include "shared/model/index_grid.h"

// One removed media piece: begin <= t < end, ms of media time.
class CSegment {
 public:
  int32_t m_nBeginSeg = 0;
  int32_t m_nEndSeg = 0;
};

// The removed pieces in the order they were added (newest last).
class CSegmentList {
 public:
  std::vector<CSegment> item;
};

class IndexAction {
 public:
  int32_t gID = 0;
  std::string Action;
  int32_t row = 0;
  CIndexItem Item;  // the row as it was (for "insert" and "import" the new row)
  CSegment Segment;
  int32_t nInsertAfter = -1;
};

class CGrid {
 public:
  // Grid columns, by position.
  enum Col { kTitle = 1, kLen = 2, kPos = 3, kEnd = 4, kType = 5, kRecDate = 6 };
  static constexpr int kCurrentRow = -99;

  CGrid();

  int32_t duration = 0;
  int32_t CurrIndex = 0;
  CSegmentList m_RemoveSegment;

  // Binds the grid control (not owned); nullptr releases it.
  void Grid(editor::IIndexGrid* pGrid) { ctrl = pGrid; }
  editor::IIndexGrid* Grid() const { return ctrl; }

  int Append(std::string_view strTitle, std::string_view strPos, std::string_view strDate, std::string_view strUrl,
             std::string_view strEnd);
  void Insert(int row, std::string_view strTitle, std::string_view strPos, std::string_view strDate,
              std::string_view strUrl, std::string_view strEnd, bool bUpdate);
  void Import(int row, std::string_view strTitle, std::string_view strPos, std::string_view strDate,
              std::string_view strUrl, std::string_view strEnd);
  // op "remove" merges a media row into the previous one, "delete" drops it.
  bool Remove(int row, std::string_view op);
  bool Delete(int row) { return Remove(row, "delete"); }
  void MoveUp(int row);
  void MoveDown(int row);
  void Move(int row, int nInsertAfter);
  void SetTitle(int row, std::string_view strTitle, bool bSkipUndo = false);

  std::string GetTitle(int row) const;
  std::string GetPos(int row) const;
  std::string GetEnd(int row) const;
  std::string GetDate(int row) const;
  std::string GetUrl(int row) const;
  // Reports a negative length (log file and message) and answers "0" then.
  std::string GetLen(int row) const;
  CIndexItem item(int row) const;
  int GetIndex(int32_t& pos) const;
  int GetNextZq(int row) const;
  int GetPrevZq(int row) const;

  void Update();
  void UpdateRow(int row);
  void UpdateRowLen(int row);
  // The length column of a media row shows ms (an edited length); its
  // position and end, which other lengths are read from, stay.
  void ShowLength(int row, int32_t ms);
  void ShiftPos(int row, int32_t delta);
  void UpdatePos();
  // Every row's position and end texts, and their restore (the save puts
  // them back when its new state cannot be put in place).
  std::vector<std::pair<std::string, std::string>> SavePositions() const;
  void RestorePositions(const std::vector<std::pair<std::string, std::string>>& positions);
  void SetShowIndex(bool bShow);
  bool ShowIndex() const { return m_bShowIndex; }

  bool selected(int row) const;
  int SelectedRow() const;
  void SelectedRow(int row);
  int Rows() const;
  void Redraw(bool flag);
  void SetFocus();
  void SaveLog() const;

  // Undo history.
  void SetGroup() { --m_nGroupID; }
  bool CanUndo() const { return m_nCurrAction != 0; }
  void Undo();
  bool CanRedo() const { return m_nActionCount != m_nCurrAction; }
  void Redo();
  void ActionReset();
  int32_t ActionCapacity() const { return m_nActionCapacity; }
  int32_t ActionCount() const { return m_nActionCount; }
  int32_t CurrAction() const { return m_nCurrAction; }
  const IndexAction& ActionAt(int n) const { return m_Actions.at(static_cast<size_t>(n - 1)); }

  // Removed pieces and the slide timeline of a row.
  void RemoveSeg(int32_t nBeginSeg, int32_t nEndSeg);
  void GenerateSegInfo(int row, std::vector<bool>& SegmentStatus, std::vector<int32_t>& SplitSeg) const;
  static void MarkSegment(std::vector<bool>& SegmentStatus, const std::vector<int32_t>& SplitSeg, int32_t nBeginSeg,
                          int32_t nEndSeg);
  int32_t GetRemoveSegLen(int row) const;
  int32_t SliderPosToZqPos(int row, int32_t nSlidePos) const;
  int32_t ZqPosToSlidePos(int row, int32_t nZqPos) const;
  int32_t FixTimeToVaild_Next(int row, int32_t nTime) const;
  void GetStopPosition(int row, int32_t nCurPos, int32_t& nStopPos, int32_t& nNextStartPos) const;

 private:
  bool InRange(int row) const { return ctrl != nullptr && row >= 1 && row <= ctrl->Rows(); }
  int Resolve(int row) const;
  std::string Cell(int row, int col) const { return ctrl->CellText(row, col); }
  bool IsMediaByPos(int row) const;
  bool IsMediaByAddress(int row) const { return Cell(row, kType).empty(); }
  std::string LengthText(int32_t ms) const;
  void WriteTitleCell(int row, std::string_view title);
  void SwapRows(int row1, int row2);
  void DeleteRow(int row);
  void ShiftRowsFrom(int first, int32_t delta);
  // A removed piece may touch more rows than the one it was cut from.
  void UpdateAllRowLens();

  IndexAction Snapshot(std::string_view Action, int row, int32_t nBeginSeg = 0, int32_t nEndSeg = 0,
                       int32_t nInsertAfter = -1) const;
  // Appends the action taken by Snapshot once its operation has succeeded.
  void AddAction(IndexAction action);
  bool Recording() const { return !m_bReplaying; }
  bool UndoAction();
  void RedoAction();
  void Reinsert(const IndexAction& a, bool bUpdate);

  editor::IIndexGrid* ctrl = nullptr;
  int32_t m_nActionCapacity = 0;
  std::vector<IndexAction> m_Actions;
  int32_t m_nGroupID = 0;
  int32_t m_nActionCount = 0;
  int32_t m_nCurrAction = 0;
  bool m_bReplaying = false;
  bool m_bShowIndex = false;
};

// The whole number a cell holds, as the index texts are read (0 for a text
// that is no number).
int32_t CellNumber(std::string_view text);
