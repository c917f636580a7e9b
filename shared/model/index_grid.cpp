#include "shared/model/index_grid.h"

#include <stdexcept>

namespace editor {

const MemoryGrid::Row& MemoryGrid::At(int row) const {
  if (row < 1 || row > Rows()) throw std::out_of_range("grid row " + std::to_string(row));
  return rows_[static_cast<size_t>(row - 1)];
}

MemoryGrid::Row& MemoryGrid::At(int row) {
  return const_cast<Row&>(static_cast<const MemoryGrid*>(this)->At(row));
}

std::string MemoryGrid::CellText(int row, int col) const {
  if (col < 1 || col > cols_) throw std::out_of_range("grid column " + std::to_string(col));
  return At(row).cells[static_cast<size_t>(col - 1)];
}

void MemoryGrid::SetCellText(int row, int col, const std::string& text) {
  if (col < 1 || col > cols_) throw std::out_of_range("grid column " + std::to_string(col));
  if (row == Rows() + 1) rows_.push_back(Row{std::vector<std::string>(static_cast<size_t>(cols_)), false});
  At(row).cells[static_cast<size_t>(col - 1)] = text;
}

bool MemoryGrid::RowSelected(int row) const { return At(row).selected; }

void MemoryGrid::SetRowSelected(int row, bool selected) { At(row).selected = selected; }

void MemoryGrid::SetCurrentRow(int row) {
  At(row).selected = true;
  current_ = row;
}

void MemoryGrid::RemoveRow(int row) {
  At(row);
  rows_.erase(rows_.begin() + (row - 1));
  if (current_ > Rows()) current_ = Rows();
}

CellRect MemoryGrid::CellBounds(int row, int col) const {
  At(row);
  return CellRect{(col - 1) * 100, (row - 1) * 20, 100, 20};
}

}  // namespace editor
