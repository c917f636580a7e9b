// The collected index points in the main window: the link that opens their
// dialog, their preview in the player and their import into the index.
#include <QApplication>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/time_text.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmInteIndex.h"
#include "editor/program/inte_rules.h"
#include "plat/ui/dialogs.h"
#include "shared/model/inte_remap.h"

namespace {

std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }
constexpr int kPlaying = 1;
constexpr int kEnded = 3;

}  // namespace

void frmEditor::PlaceInteLink() {
  // Its top 19 px above the numbering option; the grid ends 8 px above it.
  // One line: a wrapped link ran into the option below it.
  lImportInteIndex.setWordWrap(false);
  lImportInteIndex.adjustSize();
  lImportInteIndex.resize(std::min(lImportInteIndex.width(), ListView.width() - 2), lImportInteIndex.height());
  lImportInteIndex.move(chkIndexType.x() + 2, chkIndexType.y() - 19);
  lImportInteIndex.show();
  int h = lImportInteIndex.y() - ListView.y() - 8;
  if (ListView.height() % 2 != 0) h -= 1;
  ListView.resize(ListView.width(), std::max(h, 0));
}

void frmEditor::lImportInteIndex_Click() {
  const std::string title = std::string(modLanguage::kProductName) + " Editor";
  if (m_inte.Count() == 0) {
    ui::MsgBox(Lang("msgZeroInteIndex", "This project has no collected index points."), ui::vbOKOnly, title);
    return;
  }
  if (editor::IsIndexTimelineChanged(m_grid, m_inte, static_cast<int32_t>(zqp1.duration()))) {
    ui::MsgBox(Lang("msgImportSave", "Please save the project first."), ui::vbOKOnly, title);
    return;
  }
  if (m_inteDialog && m_inteDialog->IsLoaded()) {
    m_inteDialog->raise();
    return;
  }
  m_inteDialog = std::make_unique<frmInteIndex>(this);
  // Its left edge at the link's right edge, its bottom at the link's bottom.
  const QPoint at = lImportInteIndex.mapToGlobal(QPoint(lImportInteIndex.width(), lImportInteIndex.height()));
  m_inteDialog->move(at.x(), std::max(at.y() - m_inteDialog->frameGeometry().height(), 0));
  m_inteDialog->Show(false);
}

void frmEditor::PreviewPoint(int32_t t) {
  if (modEditorState::bSeeking || !zqplayer) return;
  const int state = zqplayer->get_PlayState();
  if (state == kPlaying || state == kEnded) {
    if (state == kPlaying) zqplayer->Pause();
    else zqplayer->Stop();
    modEditorState::bResumePlay = true;
    TmrFrame.SetEnabled(false);
  }
  zqSeekTo(t);
}

bool frmEditor::ImportInteIndex() {
  if (modEditorState::bSeeking) return false;
  if (zqplayer && zqplayer->get_PlayState() == kPlaying) cmdPlay_Click();
  std::vector<int32_t> points;
  std::vector<std::string> titles;
  m_inte.GetSelectedInteAry(points, titles);
  if (points.empty() || points[0] == -1) return true;
  const int32_t duration = static_cast<int32_t>(zqp1.duration());
  for (int32_t& p : points) p = inteRules::ImportPosition(p, duration);
  std::vector<int32_t> rows;
  for (int r = 1; r <= m_grid.Rows(); ++r) rows.push_back(m_grid.GetPos(r) == "-1" ? -1 : CellNumber(m_grid.GetPos(r)));
  const std::vector<bool> onRow = inteRules::OnRowStarts(rows, points);
  m_grid.Redraw(false);
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) m_grid.SetGroup();
    int32_t at = points[i];
    const int row = m_grid.GetIndex(at);
    if (row < 1) continue;
    if (onRow[i]) {
      m_grid.SetTitle(row, titles[i]);
    } else {
      m_grid.Insert(row, titles[i], std::to_string(points[i]), modGlobal::GetNowStr(), "", m_grid.GetEnd(row), true);
    }
  }
  m_grid.Redraw(true);
  int32_t first = points[0];
  LoadSlide(m_grid.GetIndex(first));
  SetToolbar();
  return true;
}
