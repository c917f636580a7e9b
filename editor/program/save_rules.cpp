#include "editor/program/save_rules.h"

#include "shared/projects/project_pages.h"

namespace saveRules {

bool checksplit(const CGrid& grid, int32_t mediaLength, const KeyFrameTest& isKeyFrame) {
  bool first = true;
  for (int r = 1; r <= grid.Rows(); ++r) {
    if (!grid.GetUrl(r).empty()) continue;
    const std::string pos = grid.GetPos(r);
    if (first && pos != "0") return true;
    if (!isKeyFrame(CellNumber(pos), first)) return true;
    first = false;
    const int next = grid.GetNextZq(r);
    if (next >= 1) {
      if (grid.GetPos(next) != grid.GetEnd(r)) return true;
    } else if (grid.GetEnd(r) != std::to_string(mediaLength)) {
      return true;
    }
    std::vector<bool> kept;
    std::vector<int32_t> split;
    grid.GenerateSegInfo(r, kept, split);
    if (split.size() > 2) return true;
  }
  return false;
}

void AddKeptPieces(const CGrid& grid, CIndex& index) {
  for (int r = 1; r <= grid.Rows(); ++r) {
    if (!grid.GetUrl(r).empty()) continue;
    std::vector<bool> kept;
    std::vector<int32_t> split;
    grid.GenerateSegInfo(r, kept, split);
    for (size_t i = 0; i < kept.size() && i + 1 < split.size(); ++i) {
      if (!kept[i]) continue;
      const int32_t b = split[i], e = split[i + 1];
      index.Add(grid.GetTitle(r), std::to_string(b), grid.GetDate(r), grid.GetUrl(r), std::to_string(e - b),
                std::to_string(e), false);
    }
  }
}

std::vector<std::string> PageFolders(const CGrid& grid) {
  std::vector<std::string> urls;
  for (int r = 1; r <= grid.Rows(); ++r) urls.push_back(grid.GetUrl(r));
  return modPages::PageFoldersOf(urls);
}

}  // namespace saveRules
