// Trimming: the two marks on the seek bar, the trim dialog's procedures and
// the removal of the marked piece from the current row.
#include <QScreen>

#include "appbase/language.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmTrimSetting.h"
#include "plat/ui/dialogs.h"

using editorRules::RoundDown64;
using modEditorState::bSeeking;

void frmEditor::TrimPic_Click() {
  if (m_trim && m_trim->IsLoaded()) m_trim->Unload();
  if (bSeeking || !zqplayer || m_bPageShown) return;
  if (zqplayer->get_PlayState() == 1) cmdPlay_Click();
  if (!m_trim) {
    m_trim = std::make_unique<frmTrimSetting>(this);
    m_trim->AddTrimBegin = [this] { AddTrimBegin(); };
    m_trim->AddTrimEnd = [this] { AddTrimEnd(); };
    m_trim->RemoveTrimSegment = [this] { RemoveTrimSegment(); };
    m_trim->OnTrimSettingClose = [this] { OnTrimSettingClose(); };
    m_trim->CanRemoveSegment = [this] { return CanRemoveSegment(); };
  }
  m_trim->Load();
  // Above the seek bar and its markers, its left edge under the trim
  // button as far as the screen allows.
  m_trim->Show(false);
  const QPoint at = TrimPic.mapToGlobal(QPoint(0, 0));
  const QPoint bar = ProgCtrl.mapToGlobal(QPoint(0, 0));
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  const QRect frame = m_trim->frameGeometry();
  const int x = std::max(std::min(at.x(), screen.right() - frame.width()), screen.left());
  const int y = std::max(bar.y() - picMarkerIn.sizeHint().height() - 4 - frame.height(), screen.top());
  m_trim->move(x, y);
}

void frmEditor::AddTrimBegin() {
  if (!zqplayer) return;
  m_nTrimBegin = RoundDown64(zqplayer->GetPos());
  UpdateTrimMarker();
}

void frmEditor::AddTrimEnd() {
  if (!zqplayer) return;
  m_nTrimEnd = RoundDown64(zqplayer->GetPos());
  UpdateTrimMarker();
}

bool frmEditor::CanRemoveSegment() const { return m_nTrimBegin >= 0 && m_nTrimEnd >= 0 && m_nTrimBegin < m_nTrimEnd; }

void frmEditor::OnTrimSettingClose() {
  m_nTrimBegin = m_nTrimEnd = -1;
  UpdateTrimMarker();
}

void frmEditor::UpdateTrimMarker() {
  if (m_nTrimBegin >= 0 && m_nTrimEnd >= 0 && m_nTrimEnd < m_nTrimBegin) std::swap(m_nTrimBegin, m_nTrimEnd);
  const std::pair<int32_t, ui::Label*> marks[] = {{m_nTrimBegin, &picMarkerIn}, {m_nTrimEnd, &picMarkerOut}};
  for (const auto& [t, pic] : marks) {
    if (t < 0) {
      pic->hide();
      continue;
    }
    const int32_t s = m_grid.ZqPosToSlidePos(m_grid.CurrIndex, t);
    const int x = editorRules::MarkerX(ProgCtrl.x(), ProgCtrl.width(), s, m_nSlideLen, pic->width());
    pic->move(x, ProgCtrl.y() - pic->height());
    pic->show();
    pic->raise();
  }
}

void frmEditor::RemoveTrimSegment() {
  if (bSeeking || !CanRemoveSegment()) return;
  try {
    const int row = m_grid.CurrIndex;
    const int32_t a = m_grid.ZqPosToSlidePos(row, m_nTrimBegin);
    const int32_t b = m_grid.ZqPosToSlidePos(row, m_nTrimEnd);
    // The whole kept row may not go: compare what would be left.
    if (!editorRules::LeavesSomething(m_grid.GetRemoveSegLen(row), a, b)) {
      if (m_trim) m_trim->Hide();
      ui::MsgBox(modLanguage::GetLangText("frmEditor", "msgCannotRemoveAllSegment", "Can't delete the entire section"),
                 ui::vbExclamation);
      if (m_trim) m_trim->Show(false);
      return;
    }
    m_grid.RemoveSeg(m_nTrimBegin, m_nTrimEnd);
    SetToolbar();
    m_nSlideLen = m_grid.GetRemoveSegLen(m_grid.CurrIndex);
    if (zqplayer) {
      // A position inside the piece just removed shows as the piece's end.
      SetPosInfo(m_grid.FixTimeToVaild_Next(row, zqplayer->GetPos()));
    }
    m_nTrimBegin = m_nTrimEnd = -1;
    UpdateTrimMarker();
  } catch (const std::exception& e) {
    Report(e.what(), "RemoveTrimSegment");
  }
}
