#include "shared/model/CGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

int32_t CellNumber(std::string_view text) {
  const double v = LeadingNumber(text);
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

CGrid::CGrid() {
  ActionReset();
  m_nActionCapacity = 1024;
  m_Actions.resize(static_cast<size_t>(m_nActionCapacity));
}

int CGrid::Resolve(int row) const {
  if (row == kCurrentRow) return ctrl ? ctrl->CurrentRow() : 0;
  return row;
}

bool CGrid::IsMediaByPos(int row) const { return CellNumber(Cell(row, kPos)) >= 0; }

std::string CGrid::LengthText(int32_t ms) const { return CTime::GetString(ms, "sec"); }

void CGrid::WriteTitleCell(int row, std::string_view title) {
  std::string text = m_bShowIndex ? Num(row) + ". " : std::string();
  text += title;
  ctrl->SetCellText(row, kTitle, text);
}

int CGrid::Append(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                  std::string_view strUrl, std::string_view strEnd) {
  const int r = ctrl->Rows() + 1;
  WriteTitleCell(r, strTitle);
  ctrl->SetCellText(r, kPos, std::string(strPos));
  ctrl->SetCellText(r, kRecDate, std::string(strDate));
  ctrl->SetCellText(r, kType, std::string(strUrl));
  if (!strEnd.empty()) {
    ctrl->SetCellText(r, kEnd, std::string(strEnd));
    ctrl->SetCellText(r, kLen, LengthText(GetRemoveSegLen(r)));
  }
  return ctrl->Rows();
}

void CGrid::Insert(int row, std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                   std::string_view strUrl, std::string_view strEnd, bool bUpdate) {
  const bool rec = Recording();
  const int count = Append(strTitle, strPos, strDate, strUrl, strEnd);
  // A row beyond the end inserts at the end.
  row = std::clamp(row, 0, count - 1);
  ctrl->SetRedraw(false);
  for (int i = count; i >= row + 2; --i) SwapRows(i - 1, i);
  ctrl->SetRedraw(true);
  if (rec) AddAction(Snapshot("insert", row + 1));
  ctrl->SetCurrentRow(row + 1);
  SetFocus();
  if (strUrl.empty() && bUpdate) UpdateRow(GetPrevZq(row + 1));
}

void CGrid::Import(int row, std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                   std::string_view strUrl, std::string_view strEnd) {
  if (m_bReplaying) {
    Insert(row, strTitle, strPos, strDate, strUrl, strEnd, false);
    return;
  }
  m_bReplaying = true;
  try {
    Insert(row, strTitle, strPos, strDate, strUrl, strEnd, false);
  } catch (...) {
    m_bReplaying = false;
    throw;
  }
  const int at = std::clamp(row, 0, ctrl->Rows() - 1) + 1;
  AddAction(Snapshot("import", at));
  ShiftRowsFrom(at + 1, CellNumber(GetLen(at)));
}

void CGrid::ShiftRowsFrom(int first, int32_t delta) {
  if (delta == 0) return;
  for (int i = std::max(first, 1); i <= Rows(); ++i) ShiftPos(i, delta);
}

bool CGrid::Remove(int row, std::string_view op) {
  if (!InRange(row)) return false;
  const bool rec = Recording();
  const bool merge = op == "remove" && IsMediaByPos(row);
  int p = -1;
  if (merge) {
    p = GetPrevZq(row);
    if (p == -1) {
      ui::MsgBox(modLanguage::GetLangText("frmEditor", "msgRemoveFirstRow"));
      return false;
    }
    if (Cell(p, kEnd) != Cell(row, kPos)) {
      ui::MsgBox(modLanguage::GetLangText("frmEditor", "msgRemoveSave"));
      return false;
    }
  }
  IndexAction snap;
  if (rec) snap = Snapshot(op, row);
  if (merge) {
    ctrl->SetCellText(p, kEnd, Cell(row, kEnd));
    ctrl->SetCellText(p, kLen, LengthText(GetRemoveSegLen(p)));
  }
  DeleteRow(row);
  if (rec) AddAction(std::move(snap));
  return true;
}

void CGrid::DeleteRow(int row) {
  const int count = ctrl->Rows();
  ctrl->SetRedraw(false);
  for (int b = row; b <= count - 1; ++b) {
    for (int c = 1; c <= ctrl->Cols(); ++c) {
      if (c == kTitle && m_bShowIndex)
        WriteTitleCell(b, GetTitle(b + 1));
      else
        ctrl->SetCellText(b, c, Cell(b + 1, c));
    }
  }
  ctrl->SetRedraw(true);
  const int r = row == count ? count - 1 : row;
  if (r >= 1) {
    ctrl->SetRowSelected(r, true);
    ctrl->SetCurrentRow(r);
  }
  CurrIndex = r;
  ctrl->RemoveRow(count);
  SetFocus();
}

void CGrid::SwapRows(int row1, int row2) {
  if (row1 <= 0 || row2 > ctrl->Rows()) return;
  for (int c = 1; c <= ctrl->Cols(); ++c) {
    if (c == kTitle && m_bShowIndex) {
      const std::string t1 = GetTitle(row1), t2 = GetTitle(row2);
      WriteTitleCell(row1, t2);
      WriteTitleCell(row2, t1);
    } else {
      const std::string a = Cell(row1, c), b = Cell(row2, c);
      ctrl->SetCellText(row1, c, b);
      ctrl->SetCellText(row2, c, a);
    }
  }
}

void CGrid::MoveUp(int row) {
  if (row <= 1 || row > Rows()) return;
  const bool rec = Recording();
  IndexAction snap;
  if (rec) snap = Snapshot("moveup", row);
  SwapRows(row - 1, row);
  ctrl->SetRowSelected(row - 1, true);
  CurrIndex = row - 1;
  ctrl->SetRowSelected(row, false);
  if (rec) AddAction(std::move(snap));
}

void CGrid::MoveDown(int row) {
  if (row < 1 || row >= Rows()) return;
  const bool rec = Recording();
  IndexAction snap;
  if (rec) snap = Snapshot("movedown", row);
  SwapRows(row, row + 1);
  ctrl->SetRowSelected(row + 1, true);
  CurrIndex = row + 1;
  ctrl->SetRowSelected(row, false);
  if (rec) AddAction(std::move(snap));
}

void CGrid::Move(int row, int nInsertAfter) {
  if (!InRange(row)) return;
  nInsertAfter = std::clamp(nInsertAfter, 0, Rows());
  const bool rec = Recording();
  IndexAction snap;
  if (rec) snap = Snapshot("move", row, 0, 0, nInsertAfter);
  const auto step = [this](int from, int to) {
    const bool a = ctrl->RowSelected(from), b = ctrl->RowSelected(to);
    ctrl->SetRowSelected(from, b);
    ctrl->SetRowSelected(to, a);
    if (CurrIndex == from) CurrIndex = to;
    SwapRows(std::min(from, to), std::max(from, to));
  };
  if (row < nInsertAfter) {
    for (int cur = row; cur < nInsertAfter; ++cur) step(cur, cur + 1);
  } else {
    for (int cur = row; cur >= nInsertAfter + 2; --cur) step(cur, cur - 1);
  }
  if (rec) AddAction(std::move(snap));
}

void CGrid::SetTitle(int row, std::string_view strTitle, bool bSkipUndo) {
  const bool rec = !bSkipUndo && Recording();
  IndexAction snap;
  if (rec) snap = Snapshot("edit", row);
  WriteTitleCell(row, strTitle);
  if (rec) AddAction(std::move(snap));
}

std::string CGrid::GetTitle(int row) const {
  row = Resolve(row);
  if (!InRange(row)) return "";
  const std::string t = Cell(row, kTitle);
  if (!m_bShowIndex) return t;
  const size_t blank = t.find(' ');
  return blank == std::string::npos ? t : t.substr(blank + 1);
}

std::string CGrid::GetPos(int row) const {
  row = Resolve(row);
  return InRange(row) ? Cell(row, kPos) : "-2";
}

std::string CGrid::GetEnd(int row) const {
  row = Resolve(row);
  return InRange(row) ? Cell(row, kEnd) : "-1";
}

std::string CGrid::GetDate(int row) const {
  row = Resolve(row);
  return InRange(row) ? Cell(row, kRecDate) : "";
}

std::string CGrid::GetUrl(int row) const {
  row = Resolve(row);
  return InRange(row) ? Cell(row, kType) : "";
}

std::string CGrid::GetLen(int row) const {
  row = Resolve(row);
  if (!InRange(row) || !IsMediaByPos(row)) return "0";
  const int64_t len = int64_t{CellNumber(Cell(row, kEnd))} - CellNumber(Cell(row, kPos));
  if (len >= 0) return Num(len);
  // A negative length is a broken index: keep a trace and say which row.
  SaveLog();
  std::string text = modLanguage::GetLangText("frmEditor", "msgLenError");
  modGlobal::ReplaceAll(text, "%s", GetTitle(row));
  ui::MsgBox(text);
  return "0";
}

CIndexItem CGrid::item(int row) const {
  row = Resolve(row);
  CIndexItem it;
  it.title = GetTitle(row);
  it.pos = GetPos(row);
  it.RecDate = GetDate(row);
  it.Url = GetUrl(row);
  it.PosEnd = GetEnd(row);
  it.Length = InRange(row) ? Cell(row, kLen) : "";
  return it;
}

int CGrid::GetIndex(int32_t& pos) const {
  int last = 0;
  for (int r = 1; r <= Rows(); ++r) {
    if (!IsMediaByAddress(r)) continue;
    last = r;
    if (CellNumber(Cell(r, kPos)) <= pos && pos < CellNumber(Cell(r, kEnd))) return r;
  }
  return last;
}

int CGrid::GetNextZq(int row) const {
  if (row >= Rows()) return -1;
  for (int i = std::max(row + 1, 1); i <= Rows(); ++i)
    if (IsMediaByPos(i)) return i;
  return -1;
}

int CGrid::GetPrevZq(int row) const {
  if (row <= 1) return -1;
  for (int i = std::min(row - 1, Rows()); i >= 1; --i)
    if (IsMediaByPos(i)) return i;
  return -1;
}

void CGrid::Update() {
  for (int r = 1; r <= Rows(); ++r) UpdateRow(r);
}

void CGrid::UpdateRow(int row) {
  if (!InRange(row) || !IsMediaByPos(row)) return;
  const int next = GetNextZq(row);
  const int32_t end = next == -1 ? duration : CellNumber(Cell(next, kPos));
  ctrl->SetCellText(row, kEnd, Num(end));
  ctrl->SetCellText(row, kLen, LengthText(GetRemoveSegLen(row)));
}

void CGrid::UpdateRowLen(int row) {
  if (!InRange(row) || !IsMediaByPos(row)) return;
  ctrl->SetCellText(row, kLen, LengthText(GetRemoveSegLen(row)));
}

void CGrid::ShowLength(int row, int32_t ms) {
  if (!InRange(row) || !IsMediaByPos(row)) return;
  ctrl->SetCellText(row, kLen, LengthText(ms));
}

void CGrid::ShiftPos(int row, int32_t delta) {
  if (!InRange(row) || !IsMediaByPos(row)) return;
  ctrl->SetCellText(row, kPos, Num(int64_t{CellNumber(Cell(row, kPos))} + delta));
  ctrl->SetCellText(row, kEnd, Num(int64_t{CellNumber(Cell(row, kEnd))} + delta));
  // The new range may hold other removed pieces than the old one.
  if (!m_RemoveSegment.item.empty()) UpdateRowLen(row);
}

void CGrid::UpdateAllRowLens() {
  for (int r = 1; r <= Rows(); ++r)
    if (!Cell(r, kEnd).empty()) UpdateRowLen(r);
}

void CGrid::UpdatePos() {
  for (int r = 1; r <= Rows(); ++r) {
    if (!IsMediaByAddress(r)) continue;
    const int p = GetPrevZq(r);
    const int64_t s = p == -1 ? 0 : CellNumber(Cell(p, kEnd));
    const int32_t k = GetRemoveSegLen(r);
    ctrl->SetCellText(r, kPos, Num(s));
    ctrl->SetCellText(r, kEnd, Num(s + k));
    ctrl->SetCellText(r, kLen, LengthText(k));
    ui::DoEvents();
  }
}

std::vector<std::pair<std::string, std::string>> CGrid::SavePositions() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (int r = 1; r <= Rows(); ++r) out.emplace_back(Cell(r, kPos), Cell(r, kEnd));
  return out;
}

void CGrid::RestorePositions(const std::vector<std::pair<std::string, std::string>>& positions) {
  for (int r = 1; r <= Rows() && r <= static_cast<int>(positions.size()); ++r) {
    ctrl->SetCellText(r, kPos, positions[static_cast<size_t>(r - 1)].first);
    ctrl->SetCellText(r, kEnd, positions[static_cast<size_t>(r - 1)].second);
    if (!Cell(r, kEnd).empty()) UpdateRowLen(r);
  }
}

void CGrid::SetShowIndex(bool bShow) {
  if (bShow == m_bShowIndex) return;
  for (int n = 1; n <= Rows(); ++n) {
    const std::string title = GetTitle(n);
    ctrl->SetCellText(n, kTitle, bShow ? Num(n) + ". " + title : title);
  }
  m_bShowIndex = bShow;
}

bool CGrid::selected(int row) const {
  row = Resolve(row);
  return InRange(row) && ctrl->RowSelected(row);
}

int CGrid::SelectedRow() const {
  for (int r = 1; r <= Rows(); ++r)
    if (ctrl->RowSelected(r)) return r;
  return 0;
}

void CGrid::SelectedRow(int row) {
  ctrl->SetCurrentRow(row);
  CurrIndex = row;
}

int CGrid::Rows() const { return ctrl ? ctrl->Rows() : 0; }

void CGrid::Redraw(bool flag) {
  if (ctrl) ctrl->SetRedraw(flag);
}

void CGrid::SetFocus() {
  try {
    if (ctrl) ctrl->SetFocus();
  } catch (...) {
  }
}

void CGrid::SaveLog() const {
  const std::string dashes(35, '-');
  std::string out = "History, curr=" + Num(m_nCurrAction) + "\r\n" + dashes + "\r\n";
  for (int n = 1; n <= m_nActionCount - 1; ++n) {
    const IndexAction& a = ActionAt(n);
    const int64_t len = int64_t{CellNumber(a.Item.PosEnd)} - CellNumber(a.Item.pos);
    out += "Action: " + a.Action + ", gID=" + Num(a.gID) + ", row=" + Num(a.row) + ", " + a.Item.title + ", " +
           Num(len) + ", " + a.Item.pos + ", " + a.Item.PosEnd + ", " + a.Item.Url + "\r\n";
  }
  out += "\r\n\r\nIndex Data\r\n" + dashes + "\r\n";
  for (int n = 1; n <= Rows(); ++n) {
    const CIndexItem it = item(n);
    out += Num(n) + ": " + it.title + ", " + it.Length + ", " + it.pos + ", " + it.PosEnd + ", " + it.Url + "\r\n";
  }
  if (modGlobal::ProjectFolder.empty()) return;
  plat::WriteFileAtomic(plat::PathJoin(modGlobal::ProjectFolder, "log.txt"), out);
}
