#include "audioeditor/inte_index_remap.h"

#include "shared/model/CGrid.h"
#include "shared/model/CInteList.h"

namespace audioeditor {

bool NeedsInteIndexRemap(const CInteList& points, const std::vector<FrameSegRecord>& frames, const CGrid& grid) {
  if (points.Count() + points.DelCount() == 0) return false;
  if (frames.empty()) return true;
  if (frames.back().srcPosEnd != CellNumber(grid.GetEnd(grid.Rows()))) return true;
  for (const FrameSegRecord& f : frames)
    if (f.pos != f.srcPos || f.posEnd != f.srcPosEnd) return true;
  return false;
}

bool WriteRemappedInteIndex(const CInteList& points, const std::vector<FrameSegRecord>& frames, int32_t slideDuration,
                            const std::string& dstFile) {
  if (frames.empty()) return false;
  std::vector<int32_t> T;
  std::vector<std::string> titles;
  points.GetInteAry(T, titles);
  std::vector<int32_t> outT;
  std::vector<std::string> outTitles;
  // An empty list reads as one point at -1, which no record holds.
  const bool none = T.size() == 1 && T[0] == -1;
  size_t j = 0, k = 0;
  while (!none && j < frames.size() && k < T.size()) {
    const FrameSegRecord& F = frames[j];
    const int64_t p = T[k];
    switch (FrameKindOf(F)) {
      case FrameKind::Hold:
        ++j;
        break;
      case FrameKind::Bridge:
        if (p >= F.srcPosEnd) {
          ++j;
        } else {
          // Of a skipped stretch only its last millisecond survives.
          if (p >= int64_t{F.srcPosEnd} - 1) {
            outT.push_back(static_cast<int32_t>(p + (int64_t{F.posEnd} - F.srcPosEnd)));
            outTitles.push_back(titles[k]);
          }
          ++k;
        }
        break;
      case FrameKind::Normal:
        if (p < F.srcPosEnd) {
          if (p >= F.srcPos) {
            outT.push_back(static_cast<int32_t>(p + (int64_t{F.pos} - F.srcPos)));
            outTitles.push_back(titles[k]);
          }
          ++k;
        } else {
          ++j;
        }
        break;
    }
  }
  if (outT.empty()) {
    outT.push_back(-1);
    outTitles.emplace_back();
  }
  CInteList remapped;
  if (!remapped.LoadAry(outT, outTitles, slideDuration)) return false;
  return remapped.Save(dstFile);
}

}  // namespace audioeditor
