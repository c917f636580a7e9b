#pragma once
// An index grid model over the in-memory grid, loaded the way the main
// window loads a project, and the grid's rows as texts to compare.
#include <string>
#include <vector>

#include "shared/model/CGrid.h"
#include "shared/model/index_grid.h"

namespace editortest {

struct Entry {
  std::string title, pos, url;
};

class GridModel {
 public:
  GridModel() { grid.Grid(&view); }
  ~GridModel() { grid.Grid(nullptr); }
  void Load(int32_t duration, const std::vector<Entry>& entries) {
    grid.duration = duration;
    for (const Entry& e : entries) grid.Append(e.title, e.pos, "2026/1/2", e.url, "");
    grid.Update();
  }
  // "title|len|pos|end|type" per row.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int r = 1; r <= view.Rows(); ++r) {
      std::string s;
      for (int c = 1; c <= 5; ++c) s += (c > 1 ? "|" : "") + view.CellText(r, c);
      out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (int r = 1; r <= view.Rows(); ++r) out.push_back(view.CellText(r, CGrid::kTitle));
    return out;
  }

  editor::MemoryGrid view;
  CGrid grid;
};

}  // namespace editortest
