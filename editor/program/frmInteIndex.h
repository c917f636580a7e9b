#pragma once
// The collected index points dialog: the open project's points narrowed
// down by a type's keywords and a minimum length, previewed in the main
// window's player, deleted and restored, and chosen for the index.
// Modeless, owned by the main window, which stays in collected-points mode
// while it is open.  UI thread only.
#include <QFont>
#include <QTableWidget>

#include <string>
#include <vector>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmEditor;

class frmInteIndex : public ui::Form {
 public:
  explicit frmInteIndex(frmEditor* owner);

  ui::Label lType;
  ui::ComboBox cmbType;
  ui::Label lCustom;
  ui::Label lKeywords;
  ui::TextBox txtKeywords;
  ui::Label lFloorSec;
  ui::TextBox txtFloorSec;
  ui::Label picSift;
  ui::Label lPressEnter;
  QTableWidget Grid;
  ui::Label lNoItemFound;
  ui::CheckBox chkSelectAll;
  ui::Label lOperationTip;
  ui::CommandButton cmdDelete;
  ui::CommandButton cmdRestore;
  ui::CommandButton cmdImport;
  ui::CommandButton cmdExit;

  void ApplySift();
  void cmdDelete_Click();
  void cmdRestore_Click();
  void cmdImport_Click();
  void lCustom_Click();
  // The points shown (positions, ms); a first position of -1: none.
  const std::vector<int32_t>& ShownPositions() const { return shownPos; }
  bool RowBold(int row) const;  // 1-based

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FillGrid();
  void MarkBoldRows();
  void SetRowBold(int row, bool bold);
  void SyncSelectAll();
  void UpdatePressEnter();
  void cmbType_Click();
  void Grid_SelectionChange();
  void ReadTypes(const std::string& keep);
  std::vector<int> SelectedGridRows() const;
  void SelectGridRow(int row);
  int32_t FloorSecOf(const std::string& text) const;

  frmEditor* main_;
  std::vector<int32_t> shownPos;
  std::vector<std::string> shownTitle;
  std::string appliedKeywords;
  int32_t appliedFloorSec = 0;
  std::vector<std::string> typeNames, typeKeywords;
  QFont normalFont, boldFont;
  bool m_bSyncing = false;
};
