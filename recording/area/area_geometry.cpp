#include "recording/area/area_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace area {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool IsSizeInvalid(int32_t w, int32_t h, int32_t monW, int32_t monH) {
  return w > monW + 6 || w < kMinWidth + 6 || h < kMinHeight + 6 || w > kMaxWidth + 6 || h > kMaxHeight + 6 ||
         h > monH + 6;
}

Box InitialFrame(int32_t recLeft, int32_t recTop, int32_t recWidth, int32_t recHeight, const Rect& mon) {
  const int32_t monW = mon.right - mon.left, monH = mon.bottom - mon.top;
  Box f;
  if (recWidth > kMaxWidth || recHeight > kMaxHeight ||
      IsSizeInvalid(recWidth + 2 * kRing, recHeight + 2 * kRing, monW, monH)) {
    f.width = 646;
    f.height = 366;
    f.left = RoundHalfEven((monW - 646) / 2.0);
    f.top = RoundHalfEven((monH - 366) / 2.0);
    return f;
  }
  f.width = recWidth + 2 * kRing;
  f.height = recHeight + 2 * kRing;
  // Stored values are outside input: work in 64 bits until they are clamped.
  int64_t l = int64_t{recLeft} - mon.left - kRing, t = int64_t{recTop} - mon.top - kRing;
  if (l < -kRing) l = RoundHalfEven((monW - f.width) / 2.0);
  if (t < -kRing) t = RoundHalfEven((monH - f.height) / 2.0);
  if (l + f.width > monW + kRing) l = monW + kRing - f.width;
  if (t + f.height > monH + kRing) t = monH + kRing - f.height;
  f.left = static_cast<int32_t>(l);
  f.top = static_cast<int32_t>(t);
  return f;
}

void AlignSpan(int32_t& lo, int32_t& hi, int32_t limit) {
  lo = std::max(lo, 0);
  hi = std::min(hi, limit);
  switch ((hi - lo) % 4) {
    case 1:
      if (hi == limit) lo += 1; else hi -= 1;
      break;
    case 2:
      if (lo == 0) hi -= 2;
      else if (hi == limit) lo += 2;
      else { lo += 1; hi -= 1; }
      break;
    case 3:
      if (lo == 0) hi -= 3;
      else if (hi == limit) lo += 3;
      else { lo += 1; hi -= 2; }
      break;
    default:
      break;
  }
}

std::optional<Box> FitFrameToWindow(Rect w, int32_t monW, int32_t monH) {
  AlignSpan(w.left, w.right, monW);
  AlignSpan(w.top, w.bottom, monH);
  const Box f{w.left - kRing, w.top - kRing, w.right - w.left + 2 * kRing, w.bottom - w.top + 2 * kRing};
  if (IsSizeInvalid(f.width, f.height, monW, monH)) return std::nullopt;
  return f;
}

Moved MoveFrame(const Box& frame, int32_t x, int32_t y, const Rect& mon) {
  const int32_t monW = mon.right - mon.left, monH = mon.bottom - mon.top;
  Moved m{frame, false};
  const int64_t l = int64_t{x} - mon.left - kRing, t = int64_t{y} - mon.top - kRing;
  if (l == frame.left && t == frame.top) return m;
  int64_t nl = l, nt = t;
  if (nl < -kRing) nl = -kRing, m.clamped = true;
  if (nt < -kRing) nt = -kRing, m.clamped = true;
  if (nl + frame.width > monW + kRing) nl = monW + kRing - frame.width, m.clamped = true;
  if (nt + frame.height > monH + kRing) nt = monH + kRing - frame.height, m.clamped = true;
  m.frame.left = static_cast<int32_t>(nl);
  m.frame.top = static_cast<int32_t>(nt);
  return m;
}

Box ResizeFrame(const Box& frame, int32_t width, int32_t height, int32_t monW, int32_t monH) {
  int64_t w = int64_t{width} + 2 * kRing, h = int64_t{height} + 2 * kRing;
  w = std::min<int64_t>(std::clamp<int64_t>(w, kMinWidth + 6, kMaxWidth + 6), monW + 6);
  h = std::min<int64_t>(std::clamp<int64_t>(h, kMinHeight + 6, kMaxHeight + 6), monH + 6);
  Box f = frame;
  f.width = static_cast<int32_t>(w - (w - 6) % 4);
  f.height = static_cast<int32_t>(h - (h - 6) % 4);
  if (f.left + f.width > monW + kRing) f.left = monW + kRing - f.width;
  if (f.top + f.height > monH + kRing) f.top = monH + kRing - f.height;
  return f;
}

namespace {

bool MovesLeft(int h) { return h == 0 || h == 1 || h == 2; }
bool MovesTop(int h) { return h == 0 || h == 6 || h == 7; }
bool MovesRight(int h) { return h == 4 || h == 5 || h == 6; }
bool MovesBottom(int h) { return h == 2 || h == 3 || h == 4; }

// The largest outer length up to avail whose capture part is a multiple of 4.
int32_t FitLength(int32_t avail) { return avail - (avail - 6) % 4; }

}  // namespace

Box DragFrame(int handle, const Box& s, const Box& cur, int32_t dx, int32_t dy, int32_t monW, int32_t monH) {
  if (handle < 0 || handle >= kHandleCount) return cur;
  if (handle != kMoveButton) {
    dx -= dx % 4;
    dy -= dy % 4;
  }
  Box n = cur;
  if (handle == kMoveButton) {
    n.left = s.left + dx;
    n.top = s.top + dy;
  }
  if (MovesLeft(handle)) n.width = s.width - dx, n.left = s.left + dx;
  if (MovesRight(handle)) n.width = s.width + dx;
  if (MovesTop(handle)) n.height = s.height - dy, n.top = s.top + dy;
  if (MovesBottom(handle)) n.height = s.height + dy;

  n.width = std::clamp(n.width, kMinWidth + 6, kMaxWidth + 6);
  n.height = std::clamp(n.height, kMinHeight + 6, kMaxHeight + 6);
  const int32_t right = cur.Right(), bottom = cur.Bottom();
  if (MovesLeft(handle)) n.left = right - n.width;
  if (MovesTop(handle)) n.top = bottom - n.height;

  if (handle == kMoveButton) {
    if (n.left + n.width > monW + kRing) n.left = monW + kRing - n.width;
    if (n.top + n.height > monH + kRing) n.top = monH + kRing - n.height;
  } else {
    if (n.left + n.width > monW + kRing) n.width = FitLength(monW + kRing - n.left);
    if (n.top + n.height > monH + kRing) n.height = FitLength(monH + kRing - n.top);
  }
  // A left or top edge stops at the monitor; the opposite edge stays.
  if (n.left < -kRing) {
    if (MovesLeft(handle)) {
      n.width = FitLength(right + kRing);
      n.left = right - n.width;
    } else {
      n.left = -kRing;
    }
  }
  if (n.top < -kRing) {
    if (MovesTop(handle)) {
      n.height = FitLength(bottom + kRing);
      n.top = bottom - n.height;
    } else {
      n.top = -kRing;
    }
  }
  return n;
}

Layout ArrangeFrame(const Box& f) {
  Layout lay;
  auto& e = lay.elements;
  const int32_t L = f.left, T = f.top, W = f.width, H = f.height;
  auto box = [](int32_t x, int32_t y, int32_t w, int32_t h) { return Rect{x, y, x + w, y + h}; };
  e[0] = box(L, T, kCorner, kCorner);
  e[1] = box(L, T + kCorner, kEdge, H - 2 * kCorner);
  e[2] = box(L, e[1].bottom, kCorner, kCorner);
  e[3] = box(L + kCorner, T + H - kEdge, W - 2 * kCorner, kEdge);
  e[4] = box(L + W - kCorner, e[2].top, kCorner, kCorner);
  e[5] = box(L + W - kEdge, e[1].top, kEdge, H - 2 * kCorner);
  e[6] = box(e[4].left, T, kCorner, kCorner);
  e[7] = box(L + kCorner, T, W - 2 * kCorner, kEdge);
  e[8] = box(L + kRing, T + kRing, kMoveSize, kMoveSize);
  e[9] = box(L + W - kRing - kCloseWidth, T + kRing, kCloseWidth, kCloseHeight);
  lay.outer = Rect{L, T, L + W, T + H};
  lay.inner = Rect{L + kRing, T + kRing, L + W - kRing, T + H - kRing};
  return lay;
}

Highlight HighlightRing(Rect w, int32_t monW, int32_t monH) {
  w.left = std::max(w.left, 0);
  w.top = std::max(w.top, 0);
  w.right = std::min(w.right, monW);
  w.bottom = std::min(w.bottom, monH);
  Rect a = w;
  AlignSpan(a.left, a.right, monW);
  AlignSpan(a.top, a.bottom, monH);
  const int32_t aw = a.right - a.left, ah = a.bottom - a.top;
  Highlight h;
  h.outOfRange = !(aw >= kMinWidth && aw <= kMaxWidth && ah >= kMinHeight && ah <= kMaxHeight);
  h.ring = Box{w.left - 2, w.top - 2, w.right - w.left + 4, w.bottom - w.top + 4};
  return h;
}

bool IsWindowPickable(const PickInput& in) {
  if (in.captureMode != 2) return false;
  if (in.x < in.monitor.left || in.x >= in.monitor.right || in.y < in.monitor.top || in.y >= in.monitor.bottom)
    return false;
  if (in.x >= in.dialog.left && in.x < in.dialog.right && in.y >= in.dialog.top && in.y < in.dialog.bottom)
    return false;
  if (in.window == 0 || in.window == in.dialogWindow || in.window == in.highlightWindow) return false;
  for (int i = 0; i < in.frameWindowCount; ++i)
    if (in.frameWindows[i] == in.window) return false;
  return true;
}

std::optional<int32_t> ParseBoxValue(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

int32_t ArrowStep(bool sizeBox, int shift) {
  if (shift == 1) return sizeBox ? 12 : 10;
  return sizeBox ? 4 : 1;
}

std::array<std::string, 2> SamplePictureKeys(std::string_view language) {
  if (language == "cht") return {"HI_TW", "LO_TW"};
  if (language == "chs") return {"HI_CN", "LO_CN"};
  return {"HI_EN", "LO_EN"};
}

}  // namespace area
