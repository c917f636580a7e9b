#include "editor/program/inte_rules.h"

#include "editor/program/editor_rules.h"

namespace inteRules {

int32_t PreviewTarget(int32_t pos) { return editorRules::RoundUp64(pos + 500); }

int32_t ImportPosition(int32_t pos, int32_t duration) {
  const int32_t t = PreviewTarget(pos);
  return t < duration ? t : pos;
}

std::vector<bool> OnRowStarts(const std::vector<int32_t>& rowPositions, const std::vector<int32_t>& points) {
  std::vector<bool> marked(points.size(), false);
  size_t r = 0, p = 0;
  while (r < rowPositions.size() && p < points.size()) {
    if (rowPositions[r] == -1) {
      ++r;
    } else if (rowPositions[r] < points[p]) {
      ++r;
    } else if (rowPositions[r] > points[p]) {
      ++p;
    } else {
      marked[p++] = true;
      ++r;
    }
  }
  return marked;
}

}  // namespace inteRules
