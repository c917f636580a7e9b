#include "convert/xvid_runs.h"

#include <algorithm>
#include <cstdlib>

namespace convert {
namespace {

int32_t Width(const RepackCandidate& c) { return c.right - c.left + 1; }
int32_t Height(const RepackCandidate& c) { return c.bottom - c.top + 1; }

bool Near(int32_t a, int32_t b, int32_t tolerance) { return std::abs(a - b) <= tolerance; }

// One side: a multiple of 8 long, inside 0..limit - 1.
bool AlignAxis(int32_t lo, int32_t hi, int32_t limit, uint16_t& outLo, uint16_t& outHi) {
  const int32_t n = hi - lo + 1;
  if (n <= 0) return false;
  const int32_t missing = (8 - n % 8) % 8;
  lo -= missing;
  if (lo < 0) {
    lo = 0;
    hi = n + missing - 1;
  }
  if (hi >= limit) return false;
  outLo = static_cast<uint16_t>(lo);
  outHi = static_cast<uint16_t>(hi);
  return true;
}

}  // namespace

bool FitsBlockGrid(const ScreenBlock& b, int32_t w, int32_t h) {
  if (w % 8 != 0 && int32_t{b.right} + 8 > w) return false;
  if (h % 8 != 0 && int32_t{b.bottom} + 8 > h) return false;
  return true;
}

bool IsRunCandidate(const ScreenBlock& b, int32_t w, int32_t h) {
  if (b.flags & zq::kBlockKeyFrame) return false;
  if (b.compressionKind != ZQ_COMPRESS_JPEG && b.compressionKind != ZQ_COMPRESS_JPEGXR) return false;
  if (zq::BlockWidth(b) < kRunMinWidth || zq::BlockHeight(b) < kRunMinHeight) return false;
  if (b.right >= w || b.bottom >= h) return false;
  return FitsBlockGrid(b, w, h);
}

bool GroupCandidates(std::vector<RepackCandidate>& c) {
  if (c.size() < kRunCodedLength) return false;
  uint32_t group = 1;
  c.back().group = group;
  for (size_t i = c.size() - 1; i-- > 0;) {
    RepackCandidate& p = c[i];
    RepackCandidate& q = c[i + 1];
    if (int64_t{q.time} - p.time > kRunMaxGapMs) {
      ++group;
    } else {
      const int32_t x = std::max(Width(p), Width(q)) / 5, y = std::max(Height(p), Height(q)) / 5;
      // In this order; what grew before a failed test stays grown.
      bool same = Near(p.left, q.left, x);
      if (same) p.left = std::min(p.left, q.left);
      same = same && Near(p.right, q.right, x);
      if (same) p.right = std::max(p.right, q.right);
      same = same && Near(p.top, q.top, y);
      if (same) p.top = std::min(p.top, q.top);
      same = same && Near(p.bottom, q.bottom, y);
      if (same) p.bottom = std::max(p.bottom, q.bottom);
      if (same) {
        ++q.run;
        p.run = q.run;
      } else {
        ++group;
      }
    }
    p.group = group;
  }
  return std::any_of(c.begin(), c.end(), [](const RepackCandidate& k) { return k.run >= kRunCodedLength; });
}

bool AlignRunArea(const RepackCandidate& c, int32_t w, int32_t h, ScreenBlock& area) {
  area = ScreenBlock{};
  area.bitsPerPixel = 24;
  return AlignAxis(c.left, c.right, w, area.left, area.right) && AlignAxis(c.top, c.bottom, h, area.top, area.bottom);
}

}  // namespace convert
