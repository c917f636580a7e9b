#include "shared/model/inte_remap.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace editor {
namespace {

struct RowSegment {
  int64_t pos = 0, end = 0, newStart = 0;
};

bool IsMediaRow(const CGrid& grid, int r) { return grid.GetPos(r) != "-1"; }

}  // namespace

bool IsIndexTimelineChanged(const CGrid& grid, const CInteList& points, int64_t projectDuration) {
  if (points.Count() + points.DelCount() == 0) return false;
  for (int r = grid.Rows(); r >= 1; --r) {
    if (!IsMediaRow(grid, r)) continue;
    if (CellNumber(grid.GetEnd(r)) != projectDuration) return true;
    break;
  }
  int64_t a = 0;
  for (int r = 1; r <= grid.Rows(); ++r) {
    if (!IsMediaRow(grid, r)) continue;
    if (CellNumber(grid.GetPos(r)) != a) return true;
    a = CellNumber(grid.GetEnd(r));
  }
  return false;
}

bool RemapInteIndex(const CGrid& grid, const CInteList& points, std::string_view dstFile) {
  std::vector<RowSegment> segs;
  int64_t running = 0;
  for (int r = 1; r <= grid.Rows(); ++r) {
    if (!IsMediaRow(grid, r)) continue;
    RowSegment s;
    s.pos = CellNumber(grid.GetPos(r));
    s.end = CellNumber(grid.GetEnd(r));
    s.newStart = running;
    running += s.end - s.pos;
    segs.push_back(s);
  }
  std::stable_sort(segs.begin(), segs.end(), [](const RowSegment& a, const RowSegment& b) { return a.pos < b.pos; });

  std::vector<int32_t> pos;
  std::vector<std::string> title;
  points.GetInteAry(pos, title);
  std::vector<std::pair<int64_t, std::string>> kept;
  if (!(pos.size() == 1 && pos[0] == -1)) {
    size_t j = 0, l = 0;
    while (j < pos.size() && l < segs.size()) {
      if (pos[j] < segs[l].end) {
        if (pos[j] >= segs[l].pos) kept.emplace_back(pos[j] - segs[l].pos + segs[l].newStart, title[j]);
        ++j;
      } else {
        ++l;
      }
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int32_t> newPos;
  std::vector<std::string> newTitle;
  for (const auto& [p, t] : kept) {
    newPos.push_back(static_cast<int32_t>(std::clamp<int64_t>(p, 0, std::numeric_limits<int32_t>::max())));
    newTitle.push_back(t);
  }
  if (newPos.empty()) {
    newPos.assign(1, -1);
    newTitle.assign(1, "");
  }
  int64_t duration = 0;
  for (const RowSegment& s : segs) duration += s.end - s.pos;
  CInteList remapped;
  if (!remapped.LoadAry(newPos, newTitle, static_cast<int32_t>(std::clamp<int64_t>(duration, 0, INT32_MAX))))
    return false;
  return remapped.Save(dstFile);
}

}  // namespace editor
