// The undo history of CGrid: actions recorded after their operation, undone
// and redone a group at a time by calling the same operations again.
#include <algorithm>

#include "shared/model/CGrid.h"

namespace {

// Keeps the replay flag and the grid's redraw switched for one replay.
class Replay {
 public:
  Replay(bool& flag, editor::IIndexGrid* grid) : flag_(flag), grid_(grid) {
    flag_ = true;
    if (grid_) grid_->SetRedraw(false);
  }
  ~Replay() {
    if (grid_) grid_->SetRedraw(true);
    flag_ = false;
  }

 private:
  bool& flag_;
  editor::IIndexGrid* grid_;
};

// The media time an imported row added to the rows after it.
int32_t ImportedLength(const CIndexItem& it) {
  if (CellNumber(it.pos) < 0) return 0;
  return std::max(0, CellNumber(it.PosEnd) - CellNumber(it.pos));
}

}  // namespace

void CGrid::ActionReset() {
  m_nGroupID = 0;
  m_nActionCount = 0;
  m_nCurrAction = 0;
  m_bReplaying = false;
}

IndexAction CGrid::Snapshot(std::string_view Action, int row, int32_t nBeginSeg, int32_t nEndSeg,
                            int32_t nInsertAfter) const {
  IndexAction a;
  a.Action = std::string(Action);
  a.row = row;
  a.Item.title = GetTitle(row);
  a.Item.pos = GetPos(row);
  a.Item.PosEnd = GetEnd(row);
  a.Item.RecDate = GetDate(row);
  a.Item.Url = GetUrl(row);
  a.Item.Length = std::to_string(int64_t{CellNumber(a.Item.PosEnd)} - CellNumber(a.Item.pos));
  a.Segment.m_nBeginSeg = nBeginSeg;
  a.Segment.m_nEndSeg = nEndSeg;
  a.nInsertAfter = nInsertAfter;
  return a;
}

void CGrid::AddAction(IndexAction action) {
  m_bReplaying = false;
  if (m_nCurrAction == m_nActionCapacity) {
    m_nActionCapacity += 1024;
    m_Actions.resize(static_cast<size_t>(m_nActionCapacity));
  }
  ++m_nGroupID;
  ++m_nCurrAction;
  m_nActionCount = m_nCurrAction;
  action.gID = m_nGroupID;
  m_Actions[static_cast<size_t>(m_nCurrAction - 1)] = std::move(action);
}

void CGrid::Undo() {
  if (!CanUndo()) return;
  const int32_t g = ActionAt(m_nCurrAction).gID;
  int undone = 0;
  while (m_nCurrAction > 0 && ActionAt(m_nCurrAction).gID == g) {
    if (!UndoAction()) {
      // A group is undone whole or not at all: redo what went back already.
      for (; undone > 0; --undone) {
        ++m_nCurrAction;
        RedoAction();
      }
      return;
    }
    --m_nCurrAction;
    ++undone;
  }
}

void CGrid::Redo() {
  if (!CanRedo()) return;
  const int32_t g = ActionAt(m_nCurrAction + 1).gID;
  while (m_nCurrAction < m_nActionCount && ActionAt(m_nCurrAction + 1).gID == g) {
    ++m_nCurrAction;
    RedoAction();
  }
}

void CGrid::Reinsert(const IndexAction& a, bool bUpdate) {
  Insert(a.row - 1, a.Item.title, a.Item.pos, a.Item.RecDate, a.Item.Url, a.Item.PosEnd, bUpdate);
}

bool CGrid::UndoAction() {
  IndexAction& a = m_Actions[static_cast<size_t>(m_nCurrAction - 1)];
  Replay replay(m_bReplaying, ctrl);
  const std::string& kind = a.Action;
  if (kind == "insert") return Remove(a.row, "remove");
  if (kind == "import") {
    // The rows after the import go back to where they were before it.
    Delete(a.row);
    ShiftRowsFrom(a.row, -ImportedLength(a.Item));
  } else if (kind == "remove") {
    Reinsert(a, true);
  } else if (kind == "delete") {
    Reinsert(a, false);
  } else if (kind == "edit") {
    const std::string t = GetTitle(a.row);
    SetTitle(a.row, a.Item.title);
    a.Item.title = t;
  } else if (kind == "moveup") {
    MoveDown(a.row - 1);
  } else if (kind == "movedown") {
    MoveUp(a.row + 1);
  } else if (kind == "removeseg") {
    if (!m_RemoveSegment.item.empty()) m_RemoveSegment.item.pop_back();
    UpdateAllRowLens();
  } else if (kind == "move") {
    if (a.row < a.nInsertAfter)
      Move(a.nInsertAfter, a.row - 1);
    else
      Move(a.nInsertAfter + 1, a.row);
  }
  return true;
}

void CGrid::RedoAction() {
  IndexAction& a = m_Actions[static_cast<size_t>(m_nCurrAction - 1)];
  Replay replay(m_bReplaying, ctrl);
  const std::string& kind = a.Action;
  if (kind == "insert") {
    Reinsert(a, true);
  } else if (kind == "import") {
    Import(a.row - 1, a.Item.title, a.Item.pos, a.Item.RecDate, a.Item.Url, a.Item.PosEnd);
    ShiftRowsFrom(a.row + 1, ImportedLength(a.Item));
  } else if (kind == "remove") {
    Remove(a.row, "remove");
  } else if (kind == "delete") {
    Delete(a.row);
  } else if (kind == "edit") {
    const std::string t = GetTitle(a.row);
    SetTitle(a.row, a.Item.title);
    a.Item.title = t;
  } else if (kind == "moveup") {
    MoveUp(a.row);
  } else if (kind == "movedown") {
    MoveDown(a.row);
  } else if (kind == "removeseg") {
    m_RemoveSegment.item.push_back(a.Segment);
    UpdateAllRowLens();
  } else if (kind == "move") {
    Move(a.row, a.nInsertAfter);
  }
}
