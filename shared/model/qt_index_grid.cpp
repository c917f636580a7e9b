#include "shared/model/qt_index_grid.h"

#include <QItemSelection>
#include <QTableWidget>
#include <stdexcept>

namespace editor {

QtTableGrid::QtTableGrid(QTableWidget* table, int cols) : table_(table) {
  if (table_->columnCount() < cols) table_->setColumnCount(cols);
}

void QtTableGrid::Check(int row, int col) const {
  if (row < 1 || row > Rows()) throw std::out_of_range("grid row " + std::to_string(row));
  if (col < 1 || col > Cols()) throw std::out_of_range("grid column " + std::to_string(col));
}

int QtTableGrid::Rows() const { return table_->rowCount(); }
int QtTableGrid::Cols() const { return table_->columnCount(); }

std::string QtTableGrid::CellText(int row, int col) const {
  Check(row, col);
  const QTableWidgetItem* it = table_->item(row - 1, col - 1);
  return it ? it->text().toStdString() : std::string();
}

void QtTableGrid::SetCellText(int row, int col, const std::string& text) {
  if (row == Rows() + 1) table_->insertRow(Rows());
  Check(row, col);
  QTableWidgetItem* it = table_->item(row - 1, col - 1);
  if (!it) {
    it = new QTableWidgetItem();
    table_->setItem(row - 1, col - 1, it);
  }
  it->setText(QString::fromStdString(text));
}

bool QtTableGrid::RowSelected(int row) const {
  Check(row, 1);
  const QTableWidgetItem* it = table_->item(row - 1, 0);
  return it && it->isSelected();
}

void QtTableGrid::SetRowSelected(int row, bool selected) {
  Check(row, 1);
  if (!table_->item(row - 1, 0)) table_->setItem(row - 1, 0, new QTableWidgetItem());
  // The whole row, as the user sees a selected row.
  const QItemSelection cells(table_->model()->index(row - 1, 0), table_->model()->index(row - 1, Cols() - 1));
  table_->selectionModel()->select(cells, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int QtTableGrid::CurrentRow() const { return table_->currentRow() + 1; }

void QtTableGrid::SetCurrentRow(int row) {
  Check(row, 1);
  table_->setCurrentCell(row - 1, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void QtTableGrid::SetRedraw(bool on) { table_->setUpdatesEnabled(on); }

void QtTableGrid::RemoveRow(int row) {
  Check(row, 1);
  table_->removeRow(row - 1);
}

void QtTableGrid::SetFocus() { table_->setFocus(); }

void QtTableGrid::EditCell(int row, int col) {
  Check(row, col);
  table_->editItem(table_->item(row - 1, col - 1));
}

CellRect QtTableGrid::CellBounds(int row, int col) const {
  Check(row, col);
  const QRect r = table_->visualRect(table_->model()->index(row - 1, col - 1));
  return CellRect{r.left(), r.top(), r.width(), r.height()};
}

}  // namespace editor
