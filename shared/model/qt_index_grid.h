#pragma once
// The index grid interface over a Qt table: one table row per index entry;
// the selected flag of a row is the selection of its first cell.
#include "shared/model/index_grid.h"

class QTableWidget;

namespace editor {

class QtTableGrid : public IIndexGrid {
 public:
  // The table is not owned; it gets the columns it lacks.
  explicit QtTableGrid(QTableWidget* table, int cols = 6);
  int Rows() const override;
  int Cols() const override;
  std::string CellText(int row, int col) const override;
  void SetCellText(int row, int col, const std::string& text) override;
  bool RowSelected(int row) const override;
  void SetRowSelected(int row, bool selected) override;
  int CurrentRow() const override;
  void SetCurrentRow(int row) override;
  void SetRedraw(bool on) override;
  void RemoveRow(int row) override;
  void SetFocus() override;
  void EditCell(int row, int col) override;
  CellRect CellBounds(int row, int col) const override;

 private:
  void Check(int row, int col) const;
  QTableWidget* table_;
};

}  // namespace editor
