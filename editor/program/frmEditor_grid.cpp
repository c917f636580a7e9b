// The index commands of the main window and how the index grid reacts to
// the user: selection, keys, click-to-edit, the in-place title editor and
// the context menu.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>

#include "appbase/language.h"
#include "appbase/time_text.h"
#include "editor/program/frmEditor.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/editor_globals.h"

using modEditorState::bSeeking;

namespace {

std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }

void Refuse(const char* key, const char* def) { ui::MsgBox(Lang(key, def), ui::vbExclamation); }

// The window's own changes of the grid's rows and selection are no choice
// of the user's.
class Quiet {
 public:
  explicit Quiet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~Quiet() { flag_ = old_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  bool& flag_;
  bool old_;
};

bool IsMedia(const CGrid& g, int row) { return g.GetPos(row) != "-1"; }

}  // namespace

std::vector<int> frmEditor::SelectedRows() const {
  std::vector<int> rows;
  for (int r = 1; r <= m_grid.Rows(); ++r)
    if (m_grid.selected(r)) rows.push_back(r);
  return rows;
}

// ---- index commands ----

void frmEditor::RemoveRow(const std::string& op) {
  std::vector<int> rows;  // bottom-most first
  int media = 0, selectedMedia = 0;
  for (int r = m_grid.Rows(); r >= 1; --r) {
    const bool m = IsMedia(m_grid, r);
    media += m ? 1 : 0;
    if (!m_grid.selected(r)) continue;
    rows.push_back(r);
    selectedMedia += m ? 1 : 0;
  }
  if (rows.empty()) return;
  if (media == selectedMedia) {
    Refuse("msgDeleteAll", "At least one part of the recording must stay in the index.");
    return;
  }
  if (op == "remove" && rows.size() >= 2) {
    for (int r : rows) {
      if (!IsMedia(m_grid, r)) continue;
      const int prev = m_grid.GetPrevZq(r);
      if (prev == -1) {
        Refuse("msgRemoveFirstRow", "The first part of the recording has no part before it to be merged into.");
        return;
      }
      if (m_grid.GetEnd(prev) != m_grid.GetPos(r)) {
        Refuse("msgRemoveSave", "This part does not follow on from the part before it. Please save the project "
                                "first, then merge the two.");
        return;
      }
    }
  }
  {
    Quiet q(m_bSelectionBusy);
    m_grid.Redraw(false);
    bool first = true;
    for (int r : rows) {
      if (!first) m_grid.SetGroup();
      first = false;
      if (op == "remove")
        m_grid.Remove(r, "remove");
      else
        m_grid.Delete(r);
    }
    m_grid.Redraw(true);
    int r = rows.back() - (op == "remove" ? 1 : 0);
    r = std::max(std::min(r, m_grid.Rows()), 1);
    ListView.clearSelection();
    m_grid.SelectedRow(r);
  }
}

void frmEditor::Delete_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    RemoveRow("delete");
    LoadSlide(m_grid.SelectedRow());
  } catch (const std::exception& e) {
    Report(std::string(e.what()) + ", SelectedRow = " + std::to_string(m_grid.SelectedRow()), "Delete_Click");
  }
  SetToolbar();
}

void frmEditor::RemoveIndex_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    RemoveRow("remove");
    LoadSlide(m_grid.SelectedRow());
  } catch (const std::exception& e) {
    Report(std::string(e.what()) + ", SelectedRow = " + std::to_string(m_grid.SelectedRow()), "RemoveIndex_Click");
  }
  SetToolbar();
}

void frmEditor::AddIndex_Click() {
  if (bSeeking || !zqplayer) return;
  ExecStop(false);
  try {
    const int32_t t = editorRules::RoundDown64(zqplayer->GetPos());
    const int r = m_grid.CurrIndex;
    const int32_t P = CellNumber(m_grid.GetPos(r)), E = CellNumber(m_grid.GetEnd(r));
    if (r < 1 || m_grid.GetPos(r) == "-1" || P >= t || t >= E) {
      Refuse("msgAddIndexExist", "The play position is not inside the current part, or a part starts there "
                                 "already. Please move the play position into the part first.");
      SetToolbar();
      return;
    }
    modGlobal::IndexCounter += 1;
    {
      Quiet q(m_bSelectionBusy);
      ListView.clearSelection();
      m_grid.Insert(r, "index " + std::to_string(modGlobal::IndexCounter), std::to_string(t), modGlobal::GetNowStr(),
                    "", std::to_string(E), true);
      ListView.clearSelection();
      m_grid.SelectedRow(r + 1);
    }
    LoadSlide(r + 1);
    SetToolbar();
    // The new title opens for editing once the player stands at the new row.
    if (bSeeking)
      m_bEditAfterSeek = true;
    else
      Edit_Click();
  } catch (const std::exception& e) {
    Report(e.what(), "AddIndex_Click");
  }
}

void frmEditor::Edit_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    const int row = m_grid.SelectedRow();
    if (row < 1) return;
    // Attachment pages have a dialog of their own.
    if (EditAttachment(row)) return;
    OpenTitleEditor(row);
  } catch (const std::exception& e) {
    Report(e.what(), "Edit_Click");
  }
}

void frmEditor::MoveUp_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    Quiet q(m_bSelectionBusy);
    const std::vector<int> rows = SelectedRows();
    m_grid.Redraw(false);
    bool moved = false;
    for (int r : rows) {
      if (r == 1) continue;
      if (moved) m_grid.SetGroup();
      m_grid.MoveUp(r);
      moved = true;
    }
    m_grid.Redraw(true);
  } catch (const std::exception& e) {
    Report(e.what(), "MoveUp_Click");
  }
  SetToolbar();
}

void frmEditor::MoveDown_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    Quiet q(m_bSelectionBusy);
    std::vector<int> rows = SelectedRows();
    m_grid.Redraw(false);
    bool moved = false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (*it == m_grid.Rows()) continue;
      if (moved) m_grid.SetGroup();
      m_grid.MoveDown(*it);
      moved = true;
    }
    m_grid.Redraw(true);
  } catch (const std::exception& e) {
    Report(e.what(), "MoveDown_Click");
  }
  SetToolbar();
}

void frmEditor::IndentLeft_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    Quiet q(m_bSelectionBusy);
    m_grid.Redraw(false);
    bool changed = false;
    for (int r = 1; r <= m_grid.Rows(); ++r) {
      const std::string title = m_grid.GetTitle(r);
      if (!m_grid.selected(r) || title.rfind("...", 0) != 0) continue;
      if (changed) m_grid.SetGroup();
      m_grid.SetTitle(r, title.substr(3));
      changed = true;
    }
    m_grid.Redraw(true);
  } catch (const std::exception& e) {
    Report(e.what(), "IndentLeft_Click");
  }
  SetToolbar();
}

void frmEditor::IndentRight_Click() {
  if (bSeeking) return;
  ExecStop(false);
  try {
    Quiet q(m_bSelectionBusy);
    m_grid.Redraw(false);
    bool changed = false;
    for (int r = 1; r <= m_grid.Rows(); ++r) {
      const std::string title = m_grid.GetTitle(r);
      if (!m_grid.selected(r) || title.rfind("...", 0) == 0) continue;
      if (changed) m_grid.SetGroup();
      m_grid.SetTitle(r, "..." + title);
      changed = true;
    }
    m_grid.Redraw(true);
  } catch (const std::exception& e) {
    Report(e.what(), "IndentRight_Click");
  }
  SetToolbar();
}

void frmEditor::Undo_Click() { StepHistory(true); }

void frmEditor::Redo_Click() { StepHistory(false); }

void frmEditor::StepHistory(bool back) {
  if (bSeeking) return;
  ExecStop(false);
  try {
    {
      Quiet q(m_bSelectionBusy);
      if (back)
        m_grid.Undo();
      else
        m_grid.Redo();
    }
    QApplication::processEvents();
    LoadSlide(m_grid.CurrIndex);
  } catch (const std::exception& e) {
    Report(e.what(), back ? "Undo_Click" : "Redo_Click");
  }
  SetToolbar();
}

// ---- the grid ----

void frmEditor::ListView_SelectionChange() {
  if (bSeeking || m_bSelectionBusy || !m_bInitDone || m_bUnloading) return;
  try {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
      const int row = ListView.currentRow() + 1;
      if (row >= 1) {
        Quiet q(m_bSelectionBusy);
        m_grid.SelectedRow(row);
      }
      SetToolbar();
      return;
    }
    if (rows.size() == 1 && rows.front() != m_grid.CurrIndex) {
      ExecStop(false);
      LoadSlide(rows.front());
      return;
    }
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "ListView_SelectionChange");
  }
}

void frmEditor::ListView_KeyUp(int key, Qt::KeyboardModifiers mods) {
  if (bSeeking) return;
  try {
    if (key == Qt::Key_Delete) {
      Delete_Click();
    } else if (key == Qt::Key_A && mods == Qt::ControlModifier) {
      Quiet q(m_bSelectionBusy);
      ListView.selectAll();
    }
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "ListView_KeyUp");
  }
}

void frmEditor::ListView_MouseUp(Qt::MouseButton button) {
  try {
    if (m_bDragArmed && button == Qt::LeftButton) {
      m_bDragArmed = false;
      tmrEdit.SetEnabled(true);
    }
    if (button == Qt::RightButton) {
      if (!bSeeking)
        ShowLvMenu();
      else
        tmrShowLvMenu.SetEnabled(true);
    }
  } catch (const std::exception& e) {
    Report(e.what(), "ListView_MouseUp");
  }
}

void frmEditor::DragMove(const QPoint& at) {
  if (m_bDragArmed && ((at - m_dragStart).manhattanLength() > 0) &&
      (std::abs(at.y() - m_dragStart.y()) > 5 || std::abs(at.x() - m_dragStart.x()) > 5))
    m_bDragMoved = true;
  // The rows scroll into view near the grid's edges.
  const int rows = m_grid.Rows();
  if (rows == 0) return;
  const QModelIndex under = ListView.indexAt(at);
  const QRect cell = under.isValid() ? ListView.visualRect(under) : QRect();
  const QRect first = ListView.visualRect(ListView.model()->index(0, 0));
  const QRect last = ListView.visualRect(ListView.model()->index(rows - 1, 0));
  const editorRules::DropGap gap = editorRules::DropGapFromPoint(
      at.y(), under.isValid() ? under.row() + 1 : 0, cell.top(), cell.height(), first.top(), last.bottom() + 1, rows);
  m_nDropAfter = gap.after;
  if (at.y() < 60 && gap.after >= 1)
    ListView.scrollToItem(ListView.item(std::max(gap.after - 1, 0), 0));
  else if (at.y() > ListView.viewport()->height() - 60 && gap.after < rows)
    ListView.scrollToItem(ListView.item(gap.after, 0));
  const QPoint line = ListView.viewport()->mapTo(this, QPoint(0, gap.lineY));
  picInsertLine.setGeometry(line.x(), line.y() - 1, ListView.viewport()->width(), 3);
  const bool can = m_bDragMoved || !m_bDragArmed ? editorRules::CanDropAt(SelectedRows(), m_nDropAfter) : false;
  picInsertLine.setVisible(can);
  if (can) picInsertLine.raise();
}

void frmEditor::DropRows() {
  try {
    Quiet q(m_bSelectionBusy);
    const std::vector<int> rows = SelectedRows();
    m_grid.Redraw(false);
    int after = m_nDropAfter;
    if (!rows.empty() && after < rows.front()) {
      for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) m_grid.SetGroup();
        m_grid.Move(rows[i], after);
        ++after;
      }
    } else {
      for (size_t c = 0; c < rows.size(); ++c) {
        if (c > 0) m_grid.SetGroup();
        m_grid.Move(rows[c] - static_cast<int>(c), after);
      }
    }
    m_grid.Redraw(true);
  } catch (const std::exception& e) {
    Report(e.what(), "ListView_MouseUp");
  }
  SetToolbar();
}

void frmEditor::CloseDragDropMode() {
  m_bDragMode = false;
  picInsertLine.hide();
}

void frmEditor::ShowLvMenu() {
  SetToolbar();
  ui::PopupMenu(&LvMenu);
}

void frmEditor::OpenTitleEditor(int row) {
  const QTableWidgetItem* cell = ListView.item(row - 1, CGrid::kTitle - 1);
  if (!cell) return;
  ListView.scrollToItem(cell);
  std::string text = m_grid.GetTitle(row);
  m_strIndentPrefix.clear();
  if (text.rfind("...", 0) == 0) {
    m_strIndentPrefix = "...";
    text = text.substr(3);
  }
  QFont f = cell->font();
  f.setPointSizeF(f.pointSizeF() + 0.5);
  txtEdit.setFont(f);
  txtEdit.setText(QString::fromStdString(text));
  const QRect r = ListView.visualItemRect(cell);
  const QPoint at = ListView.viewport()->mapTo(this, r.topLeft());
  frametxtEdit.setGeometry(at.x() + 2, at.y() + 2, r.width(), std::max(r.height() - 2, txtEdit.sizeHint().height()));
  txtEdit.setGeometry(1, 1, frametxtEdit.width() - 2, frametxtEdit.height() - 2);
  frametxtEdit.show();
  frametxtEdit.raise();
  m_nEditRow = row;
  m_bEditing = true;
  m_strEditOrigText = txtEdit.text().toStdString();
  txtEdit.selectAll();
  txtEdit.setFocus();
}

void frmEditor::ListView_PreCancelEdit() {
  try {
    const std::string typed = txtEdit.text().toStdString();
    if (typed.empty() || m_nEditRow < 1 || m_nEditRow > m_grid.Rows()) return;
    const std::string title = m_strIndentPrefix + typed;
    if (title == m_grid.GetTitle(m_nEditRow)) return;
    {
      Quiet q(m_bSelectionBusy);
      m_grid.SetTitle(m_nEditRow, title);
    }
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "ListView_PreCancelEdit");
  }
}

void frmEditor::CloseTitleEditor() {
  if (!m_bEditing) return;
  m_bEditing = false;
  ListView_PreCancelEdit();
  frametxtEdit.hide();
  m_grid.SetFocus();
}

bool frmEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &txtEdit) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CloseTitleEditor();
        return true;
      }
      if (key == Qt::Key_Escape) {
        txtEdit.setText(QString::fromStdString(m_strEditOrigText));
        CloseTitleEditor();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      CloseTitleEditor();
    }
    return Form::eventFilter(watched, event);
  }
  if (watched == &ListView) {
    if (event->type() == QEvent::KeyPress && bSeeking) return true;
    if (event->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(event);
      ListView_KeyUp(k->key(), k->modifiers());
    }
    return Form::eventFilter(watched, event);
  }
  if (watched == ListView.viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (bSeeking) return true;
      const QModelIndex at = ListView.indexAt(m->position().toPoint());
      const std::vector<int> rows = SelectedRows();
      if (m->button() == Qt::LeftButton) {
        // A press on no cell does nothing; the only selected row cannot be
        // unselected; a plain press on a selected block starts a drag, and
        // on the only selected row may become a click-to-edit.
        if (!at.isValid()) return true;
        const int row = at.row() + 1;
        const bool onSelected = m_grid.selected(row);
        if (rows.size() == 1 && onSelected && m->modifiers() == Qt::ControlModifier) return true;
        m_bDragArmed = false;
        if (m->modifiers() == Qt::NoModifier && onSelected && editorRules::IsSelectionContiguous(rows)) {
          m_bDragArmed = rows.size() == 1;
          m_bDragMoved = false;
          m_dragStart = m->position().toPoint();
          m_bDragMode = true;
          return true;
        }
        // The grid changes the selection; a drag may start from its new one.
        m_bDragMode = m->modifiers() == Qt::NoModifier;
        m_bDragMoved = false;
        m_dragStart = m->position().toPoint();
      } else if (m->button() == Qt::RightButton) {
        ListView.setFocus();
        return true;
      }
    } else if (event->type() == QEvent::MouseMove && m_bDragMode) {
      DragMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      if (m_bDragMoved) m_bDragArmed = false;
      if (picInsertLine.isVisible() && button == Qt::LeftButton) DropRows();
      ListView_MouseUp(button);
      CloseDragDropMode();
    }
  }
  if (watched == &ListView && event->type() == QEvent::FocusOut) CloseDragDropMode();
  return Form::eventFilter(watched, event);
}
