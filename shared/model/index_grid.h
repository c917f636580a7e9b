#pragma once
// What the index model needs of the grid control that shows the index: rows
// and cells of text, the selected flag of a row, the current row, redraw,
// focus, editing a cell and a cell's bounds.  Rows and columns count from 1.
#include <string>
#include <vector>

namespace editor {

struct CellRect {
  int left = 0, top = 0, width = 0, height = 0;
};

class IIndexGrid {
 public:
  virtual ~IIndexGrid() = default;
  virtual int Rows() const = 0;
  virtual int Cols() const = 0;
  virtual std::string CellText(int row, int col) const = 0;
  // Called for the row just after the last one, appends that row.
  virtual void SetCellText(int row, int col, const std::string& text) = 0;
  // The selected flag of the row's first cell.
  virtual bool RowSelected(int row) const = 0;
  virtual void SetRowSelected(int row, bool selected) = 0;
  // 0 when there is none.
  virtual int CurrentRow() const = 0;
  // Makes the row current and selected.
  virtual void SetCurrentRow(int row) = 0;
  virtual void SetRedraw(bool on) = 0;
  virtual void RemoveRow(int row) = 0;
  virtual void SetFocus() = 0;
  virtual void EditCell(int row, int col) = 0;
  virtual CellRect CellBounds(int row, int col) const = 0;
};

// The grid held in memory, for the models' own use without a window.
class MemoryGrid : public IIndexGrid {
 public:
  explicit MemoryGrid(int cols = 6) : cols_(cols) {}
  int Rows() const override { return static_cast<int>(rows_.size()); }
  int Cols() const override { return cols_; }
  std::string CellText(int row, int col) const override;
  void SetCellText(int row, int col, const std::string& text) override;
  bool RowSelected(int row) const override;
  void SetRowSelected(int row, bool selected) override;
  int CurrentRow() const override { return current_; }
  void SetCurrentRow(int row) override;
  void SetRedraw(bool on) override { redraw_ = on; }
  void RemoveRow(int row) override;
  void SetFocus() override { ++focusCalls_; }
  void EditCell(int row, int col) override { editing_ = {row, col}; }
  CellRect CellBounds(int row, int col) const override;

  bool Redraw() const { return redraw_; }
  int FocusCalls() const { return focusCalls_; }

 private:
  struct Row {
    std::vector<std::string> cells;
    bool selected = false;
  };
  const Row& At(int row) const;
  Row& At(int row);

  int cols_;
  std::vector<Row> rows_;
  int current_ = 0;
  bool redraw_ = true;
  int focusCalls_ = 0;
  std::pair<int, int> editing_{0, 0};
};

}  // namespace editor
