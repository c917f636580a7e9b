#include "editor/program/frmInteIndex.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <climits>

#include "appbase/language.h"
#include "appbase/project_index.h"
#include "editor/program/frmEditor.h"
#include "editor/program/inte_rules.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "shared/projects/frmInteType.h"
#include "shared/projects/modEditor.h"

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string Fallback(const std::string& text, const char* def) { return text.empty() ? def : text; }

}  // namespace

frmInteIndex::frmInteIndex(frmEditor* owner)
    : Form("frmInteIndex", owner), lType(this, "lType"), cmbType(this, "cmbType"), lCustom(this, "lCustom"),
      lKeywords(this, "lKeywords"), txtKeywords(this, "txtKeywords"), lFloorSec(this, "lFloorSec"),
      txtFloorSec(this, "txtFloorSec"), picSift(this, "picSift", "PictureBox"), lPressEnter(this, "lPressEnter"),
      Grid(this), lNoItemFound(this, "lNoItemFound"), chkSelectAll(this, "chkSelectAll"),
      lOperationTip(this, "lOperationTip"), cmdDelete(this, "cmdDelete"), cmdRestore(this, "cmdRestore"),
      cmdImport(this, "cmdImport"), cmdExit(this, "cmdExit"), main_(owner) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  resize(400, 490);
  setFixedSize(size());
  lType.setGeometry(8, 8, 110, 18);
  cmbType.setGeometry(8, 28, 130, 24);
  lCustom.setGeometry(60, 8, 78, 18);
  lCustom.SetAlignment(1);
  lCustom.setCursor(Qt::PointingHandCursor);
  lCustom.setStyleSheet("color: #0645ad; text-decoration: underline;");
  lKeywords.setGeometry(146, 8, 150, 18);
  txtKeywords.setGeometry(146, 28, 150, 24);
  lFloorSec.setGeometry(304, 8, 60, 18);
  txtFloorSec.setGeometry(304, 28, 56, 24);
  picSift.setGeometry(366, 28, 26, 24);
  const QIcon sift = ui::StockIcon({"edit-find", "view"});
  if (sift.isNull()) picSift.SetCaption("Go");
  else picSift.setPixmap(sift.pixmap(20, 20));
  picSift.setToolTip("Apply the filter");
  picSift.setCursor(Qt::PointingHandCursor);
  picSift.setAccessibleName("Apply filter");
  lPressEnter.setGeometry(8, 56, 384, 18);
  Grid.setObjectName("Grid");
  Grid.setAccessibleName("Collected index points");
  Grid.setGeometry(8, 78, 384, 320);
  lNoItemFound.setGeometry(30, 130, 340, 40);
  lNoItemFound.SetAlignment(2);
  lNoItemFound.setStyleSheet("background: #ffffe0; border: 1px solid #c0c0a0;");
  lNoItemFound.hide();
  chkSelectAll.setGeometry(8, 402, 120, 22);
  lOperationTip.setGeometry(132, 402, 260, 36);
  lOperationTip.setWordWrap(true);
  cmdDelete.setGeometry(8, 452, 84, 28);
  cmdRestore.setGeometry(98, 452, 84, 28);
  cmdImport.setGeometry(218, 452, 84, 28);
  cmdExit.setGeometry(308, 452, 84, 28);
  Grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid.verticalHeader()->hide();
  Grid.viewport()->installEventFilter(this);
  txtKeywords.installEventFilter(this);
  txtFloorSec.installEventFilter(this);

  cmbType.OnClick = [this] { cmbType_Click(); };
  txtKeywords.OnChange = [this] { UpdatePressEnter(); };
  txtFloorSec.OnChange = [this] { UpdatePressEnter(); };
  picSift.OnClick = [this] {
    if (!lPressEnter.isEnabled()) return;
    ApplySift();
    lPressEnter.setEnabled(false);
  };
  chkSelectAll.OnClick = [this] {
    if (m_bSyncing || !chkSelectAll.isEnabled()) return;
    if (chkSelectAll.Value() == 1) Grid.selectAll();
    else Grid.clearSelection();
    Grid.setFocus();
  };
  lCustom.OnClick = [this] { lCustom_Click(); };
  cmdDelete.OnClick = [this] { cmdDelete_Click(); };
  cmdRestore.OnClick = [this] { cmdRestore_Click(); };
  cmdImport.OnClick = [this] { cmdImport_Click(); };
  cmdExit.OnClick = [this] { Unload(); };
  connect(&Grid, &QTableWidget::itemSelectionChanged, this, [this] { Grid_SelectionChange(); });
}

void frmInteIndex::Form_Load() {
  modLanguage::LoadFormLang(this);
  // Texts the table does not hold keep their built-in wording.
  const std::pair<QWidget*, const char*> defaults[] = {
      {&lType, "Type:"},        {&lCustom, "Customize..."},       {&lKeywords, "Keywords:"},
      {&lFloorSec, "Min. sec:"}, {&lPressEnter, "Press Enter to apply the filter"},
      {&lNoItemFound, "No index points match the filter."},       {&lOperationTip, "Click a point to preview it."},
  };
  for (const auto& [w, def] : defaults) {
    auto* l = static_cast<ui::Label*>(w);
    l->SetCaption(Fallback(l->Caption(), def));
  }
  if (Caption().empty()) SetCaption("Collected Index Points");
  chkSelectAll.SetCaption(Fallback(chkSelectAll.Caption(), "Select all"));
  cmdDelete.SetCaption(Fallback(cmdDelete.Caption(), "Delete"));
  cmdRestore.SetCaption(Fallback(cmdRestore.Caption(), "Restore"));
  cmdImport.SetCaption(Fallback(cmdImport.Caption(), "Import"));
  cmdExit.SetCaption(Fallback(cmdExit.Caption(), "Close"));
  // The link ends where the type's label ends.
  lCustom.adjustSize();
  lCustom.move(lType.x() + lType.width() - lCustom.width() + 20, lType.y());

  Grid.setUpdatesEnabled(false);
  Grid.setColumnCount(3);
  Grid.setHorizontalHeaderLabels({QString::fromStdString(modLanguage::GetLangText("frmCommon", "title", "Title")),
                                  QString::fromStdString(modLanguage::GetLangText("frmCommon", "pos", "Position")),
                                  QString::fromStdString(modLanguage::GetLangText("frmCommon", "duration", "Length"))});
  // The title takes what the two time columns leave (frame and scroll bar
  // kept free, so the grid never scrolls sideways).
  Grid.setColumnWidth(0, Grid.width() - 140 - 2 * Grid.frameWidth() - 16);
  Grid.setColumnWidth(1, 70);
  Grid.setColumnWidth(2, 70);
  Grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid.setUpdatesEnabled(true);
  normalFont = Grid.font();
  boldFont = normalFont;
  boldFont.setBold(true);

  ApplySift();
  cmdRestore.setEnabled(main_->InteList().DelCount() > 0);
  lPressEnter.setEnabled(false);
  ReadTypes("");
  main_->bInteIndexMode = true;
  main_->SetToolbar();
}

void frmInteIndex::Form_Unload(bool& cancel) {
  (void)cancel;
  main_->bInteIndexMode = false;
  main_->SetToolbar();
}

bool frmInteIndex::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) MarkBoldRows();
  return Form::event(e);
}

bool frmInteIndex::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == &txtKeywords || watched == &txtFloorSec) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ApplySift();
      lPressEnter.setEnabled(false);
      return true;
    }
  }
  if (watched == Grid.viewport() && e->type() == QEvent::MouseButtonRelease) SyncSelectAll();
  return Form::eventFilter(watched, e);
}

int32_t frmInteIndex::FloorSecOf(const std::string& text) const {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  // A box that holds no whole number (or one too large) filters nothing.
  const std::optional<double> v = ParseNumber(t);
  if (!v || *v < 0 || *v > INT32_MAX / 1000) return 0;
  return static_cast<int32_t>(*v);
}

void frmInteIndex::ApplySift() {
  appliedKeywords = Trim(txtKeywords.Text());
  appliedFloorSec = FloorSecOf(txtFloorSec.Text());
  main_->InteList().GetSiftedInteAry(shownPos, shownTitle, appliedKeywords, appliedFloorSec);
  FillGrid();
}

void frmInteIndex::FillGrid() {
  Grid.setUpdatesEnabled(false);
  Grid.setRowCount(0);
  SyncSelectAll();
  lNoItemFound.hide();
  if (shownPos.empty() || shownPos[0] == -1) {
    Grid.setUpdatesEnabled(true);
    if (!appliedKeywords.empty() || appliedFloorSec > 0) {
      lNoItemFound.show();
      lNoItemFound.raise();
    }
    return;
  }
  Grid.setRowCount(static_cast<int>(shownPos.size()));
  for (size_t i = 0; i < shownPos.size(); ++i) {
    const int r = static_cast<int>(i);
    const int32_t len = main_->InteList().GetLen(std::to_string(shownPos[i]));
    Grid.setItem(r, 0, new QTableWidgetItem(QString::fromStdString(shownTitle[i])));
    Grid.setItem(r, 1, new QTableWidgetItem(QString::fromStdString(CTime::GetString(shownPos[i], "sec"))));
    Grid.setItem(r, 2, new QTableWidgetItem(QString::fromStdString(CTime::GetString(len, "sec"))));
  }
  MarkBoldRows();
  Grid.setUpdatesEnabled(true);
}

void frmInteIndex::MarkBoldRows() {
  if (shownPos.empty() || shownPos[0] == -1 || Grid.rowCount() == 0) return;
  std::vector<int32_t> rows;
  CGrid& g = main_->Grid();
  for (int r = 1; r <= g.Rows(); ++r) rows.push_back(g.GetPos(r) == "-1" ? -1 : CellNumber(g.GetPos(r)));
  const std::vector<bool> bold = inteRules::OnRowStarts(rows, shownPos);
  for (size_t i = 0; i < bold.size(); ++i) SetRowBold(static_cast<int>(i) + 1, bold[i]);
}

void frmInteIndex::SetRowBold(int row, bool bold) {
  for (int c = 0; c < 2; ++c)
    if (QTableWidgetItem* it = Grid.item(row - 1, c)) it->setFont(bold ? boldFont : normalFont);
}

bool frmInteIndex::RowBold(int row) const {
  const QTableWidgetItem* it = Grid.item(row - 1, 0);
  return it && it->font().bold();
}

void frmInteIndex::SyncSelectAll() {
  const int n = Grid.rowCount();
  const bool all = n > 0 && static_cast<int>(SelectedGridRows().size()) == n;
  if (all == (chkSelectAll.Value() == 1)) return;
  m_bSyncing = true;
  chkSelectAll.setEnabled(false);
  chkSelectAll.SetValue(all ? 1 : 0);
  chkSelectAll.setEnabled(true);
  m_bSyncing = false;
}

void frmInteIndex::UpdatePressEnter() {
  const bool differs = Trim(txtKeywords.Text()) != appliedKeywords || FloorSecOf(txtFloorSec.Text()) != appliedFloorSec;
  lPressEnter.setEnabled(differs);
}

void frmInteIndex::cmbType_Click() {
  const int i = cmbType.ListIndex();
  if (i < 0 || i >= static_cast<int>(typeKeywords.size())) return;
  txtKeywords.SetText(typeKeywords[static_cast<size_t>(i)]);
  ApplySift();
  lPressEnter.setEnabled(false);
}

void frmInteIndex::ReadTypes(const std::string& keep) {
  cmbType.Clear();
  modEditor::ReadInteTypes(frmInteType::TypesFileToRead(), typeNames, typeKeywords);
  int chosen = 0;
  for (size_t i = 0; i < typeNames.size(); ++i) {
    cmbType.AddItem(typeNames[i]);
    if (!keep.empty() && typeNames[i] == keep) chosen = static_cast<int>(i);
  }
  cmbType.SetListIndex(chosen);
  cmbType_Click();
}

std::vector<int> frmInteIndex::SelectedGridRows() const {
  std::vector<int> rows;
  for (int r = 0; r < Grid.rowCount(); ++r)
    if (Grid.item(r, 0) && Grid.item(r, 0)->isSelected()) rows.push_back(r + 1);
  return rows;
}

void frmInteIndex::SelectGridRow(int row) {
  if (row < 1 || row > Grid.rowCount()) return;
  Grid.clearSelection();
  Grid.selectRow(row - 1);
}

void frmInteIndex::Grid_SelectionChange() {
  SyncSelectAll();
  const int row = Grid.currentRow() + 1;
  if (row < 1 || row > static_cast<int>(shownPos.size()) || shownPos[0] == -1) return;
  if (!Grid.item(row - 1, 0) || !Grid.item(row - 1, 0)->isSelected()) return;
  main_->PreviewPoint(inteRules::PreviewTarget(shownPos[static_cast<size_t>(row - 1)]));
}

void frmInteIndex::cmdDelete_Click() {
  CInteList& list = main_->InteList();
  if (list.Count() == 0) return;
  const std::vector<int> rows = SelectedGridRows();
  bool first = true;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    list.Delete(std::to_string(shownPos[static_cast<size_t>(*it - 1)]), !first);
    first = false;
  }
  const std::vector<int32_t> before = shownPos;
  ApplySift();
  if (!shownPos.empty() && shownPos[0] != -1) {
    size_t i = 0;
    while (i + 1 < shownPos.size() && i < before.size() && shownPos[i] == before[i]) ++i;
    SelectGridRow(static_cast<int>(i) + 1);
  }
  cmdRestore.setEnabled(true);
}

void frmInteIndex::cmdRestore_Click() {
  CInteList& list = main_->InteList();
  if (list.DelCount() == 0) return;
  list.Restore();
  const std::vector<int32_t> before = shownPos;
  ApplySift();
  size_t i = 0;
  if (!before.empty() && before[0] != -1)
    while (i < shownPos.size() && i < before.size() && shownPos[i] == before[i]) ++i;
  SelectGridRow(static_cast<int>(i) + 1);
  cmdRestore.setEnabled(list.DelCount() > 0);
}

void frmInteIndex::cmdImport_Click() {
  const std::vector<int> rows = SelectedGridRows();
  if (rows.empty()) {
    ui::MsgBox(modLanguage::GetLangText("frmInteIndex", "msgNoSelection", "No indexes were selected!"), ui::vbOKOnly);
    return;
  }
  CInteList& list = main_->InteList();
  list.DeSelectAll();
  int answer = 0;
  for (int r : rows) {
    if (RowBold(r)) {
      if (answer == 0)
        answer = ui::MsgBox(modLanguage::GetLangText("frmInteIndex", "msgInteIndexOverlap",
                                                     "Some of the chosen points start where an index entry starts. "
                                                     "Give those entries the points' titles?"),
                            ui::vbYesNo | ui::vbQuestion);
      if (answer == ui::vbNo) continue;
    }
    list.SelectItem(std::to_string(shownPos[static_cast<size_t>(r - 1)]), true);
  }
  hide();
  if (list.SelectionCount() > 0) main_->ImportInteIndex();
  main_->SetToolbar();
  Unload();
}

void frmInteIndex::lCustom_Click() {
  {
    frmInteType types(this);
    types.Show(true);
  }
  const int i = cmbType.ListIndex();
  ReadTypes(i >= 0 && i < static_cast<int>(typeNames.size()) ? typeNames[static_cast<size_t>(i)] : "");
}
