// Removed pieces of CGrid's media rows and the mapping between media time
// and a row's slide timeline, which skips them.
#include <algorithm>

#include "shared/model/CGrid.h"

namespace {

void AddSplitPoint(std::vector<int32_t>& split, int32_t value) {
  const auto at = std::lower_bound(split.begin(), split.end(), value);
  if (at != split.end() && *at == value) return;
  split.insert(at, value);
}

// The piece i (0-based) holding t, or -1.
int PieceHolding(const std::vector<int32_t>& split, int32_t t) {
  for (size_t i = 0; i + 1 < split.size(); ++i)
    if (split[i] <= t && t < split[i + 1]) return static_cast<int>(i);
  return -1;
}

}  // namespace

void CGrid::RemoveSeg(int32_t nBeginSeg, int32_t nEndSeg) {
  IndexAction snap = Snapshot("removeseg", CurrIndex, nBeginSeg, nEndSeg);
  CSegment s;
  s.m_nBeginSeg = nBeginSeg;
  s.m_nEndSeg = nEndSeg;
  m_RemoveSegment.item.push_back(s);
  AddAction(std::move(snap));
  UpdateAllRowLens();
}

void CGrid::GenerateSegInfo(int row, std::vector<bool>& SegmentStatus, std::vector<int32_t>& SplitSeg) const {
  row = Resolve(row);
  if (!InRange(row) || Cell(row, kPos) == "-1") return;
  const int32_t P = CellNumber(Cell(row, kPos)), E = CellNumber(Cell(row, kEnd));
  AddSplitPoint(SplitSeg, P);
  AddSplitPoint(SplitSeg, E);
  const auto touches = [P, E](const CSegment& s) {
    return (P <= s.m_nBeginSeg && s.m_nBeginSeg <= E) || (P <= s.m_nEndSeg && s.m_nEndSeg <= E);
  };
  for (const CSegment& s : m_RemoveSegment.item) {
    if (!touches(s)) continue;
    AddSplitPoint(SplitSeg, s.m_nBeginSeg);
    AddSplitPoint(SplitSeg, s.m_nEndSeg);
  }
  SegmentStatus.assign(SplitSeg.size() > 0 ? SplitSeg.size() - 1 : 0, true);
  for (const CSegment& s : m_RemoveSegment.item)
    if (touches(s)) MarkSegment(SegmentStatus, SplitSeg, s.m_nBeginSeg, s.m_nEndSeg);
}

void CGrid::MarkSegment(std::vector<bool>& SegmentStatus, const std::vector<int32_t>& SplitSeg, int32_t nBeginSeg,
                        int32_t nEndSeg) {
  for (size_t i = 0; i < SegmentStatus.size() && i < SplitSeg.size(); ++i)
    if (nBeginSeg <= SplitSeg[i] && SplitSeg[i] < nEndSeg) SegmentStatus[i] = false;
}

int32_t CGrid::GetRemoveSegLen(int row) const {
  std::vector<bool> kept;
  std::vector<int32_t> split;
  GenerateSegInfo(row, kept, split);
  int64_t sum = 0;
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i]) sum += int64_t{split[i + 1]} - split[i];
  return static_cast<int32_t>(sum);
}

int32_t CGrid::SliderPosToZqPos(int row, int32_t nSlidePos) const {
  if (CellNumber(GetPos(row)) < 0) return -1;
  std::vector<bool> kept;
  std::vector<int32_t> split;
  GenerateSegInfo(row, kept, split);
  if (split.empty()) return -1;
  // Offsets count from the first split point, which a piece reaching over
  // the row's start puts before it.
  int64_t rem = nSlidePos, off = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    const int64_t len = int64_t{split[i + 1]} - split[i];
    if (kept[i]) {
      if (rem < len) return static_cast<int32_t>(split[0] + off + rem);
      rem -= len;
    }
    off += len;
  }
  return static_cast<int32_t>(split[0] + off + rem);
}

int32_t CGrid::ZqPosToSlidePos(int row, int32_t nZqPos) const {
  if (CellNumber(GetPos(row)) < 0) return -1;
  std::vector<bool> kept;
  std::vector<int32_t> split;
  GenerateSegInfo(row, kept, split);
  if (split.empty()) return -1;
  if (nZqPos < split[0] || kept.empty()) return 0;
  int k = PieceHolding(split, nZqPos);
  if (k < 0) k = static_cast<int>(kept.size()) - 1;
  int64_t before = 0;
  for (int i = 0; i < k; ++i)
    if (kept[static_cast<size_t>(i)]) before += int64_t{split[static_cast<size_t>(i) + 1]} - split[static_cast<size_t>(i)];
  // A time inside a removed piece stands where the cut is on the slide.
  if (!kept[static_cast<size_t>(k)]) return static_cast<int32_t>(before);
  return static_cast<int32_t>(before + nZqPos - split[static_cast<size_t>(k)]);
}

int32_t CGrid::FixTimeToVaild_Next(int row, int32_t nTime) const {
  std::vector<bool> kept;
  std::vector<int32_t> split;
  GenerateSegInfo(row, kept, split);
  const int i = PieceHolding(split, nTime);
  if (i < 0 || kept[static_cast<size_t>(i)]) return nTime;
  for (size_t j = static_cast<size_t>(i) + 1; j < kept.size(); ++j)
    if (kept[j]) return split[j];
  return -1;
}

void CGrid::GetStopPosition(int row, int32_t nCurPos, int32_t& nStopPos, int32_t& nNextStartPos) const {
  nStopPos = 0;
  nNextStartPos = -1;
  std::vector<bool> kept;
  std::vector<int32_t> split;
  GenerateSegInfo(row, kept, split);
  const int i = PieceHolding(split, nCurPos);
  if (i < 0) return;
  nStopPos = split[static_cast<size_t>(i) + 1];
  for (size_t j = static_cast<size_t>(i) + 1; j < kept.size(); ++j) {
    if (kept[j]) {
      nNextStartPos = split[j];
      return;
    }
  }
}
