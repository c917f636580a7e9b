#include "audioeditor/wave_view_scale.h"

#include <algorithm>
#include <cmath>

#include "appbase/time_text.h"
#include "audioeditor/wave_samples.h"

namespace audioeditor::waveview {
namespace {

// Round to nearest, ties to even, as every rounding of the view.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

double MsToPixelAtZoom(int32_t ms, int32_t zoom) {
  if (zoom < 1) zoom = 1;
  return std::floor(std::nearbyint(ms / 64.0) / zoom + 1);
}

int32_t PixelToMs(int32_t x, int32_t zoom) { return x > 1 ? (x - 1) * zoom * 64 : 0; }

SegmentPlace LayOutSegment(int32_t pos, int32_t posEnd, int32_t slideStart, int32_t zoom) {
  const double first = MsToPixelAtZoom(pos - slideStart, zoom);
  const double last = MsToPixelAtZoom(posEnd - slideStart, zoom);
  return {static_cast<float>(first - 1), static_cast<float>(last - first + 1)};
}

InitialFit FitSlide(int32_t blocks, int32_t visibleWidth) {
  InitialFit fit;
  for (int k = 0; k < 31; ++k) {
    fit.zoom = 1 << k;
    fit.width = RoundEven(static_cast<double>(blocks) / fit.zoom + 1);
    if (visibleWidth >= fit.width) break;
  }
  return fit;
}

bool CanZoomOut(int32_t slideLen, int32_t zoom, int32_t visibleWidth) {
  return MsToPixelAtZoom(slideLen, zoom) > visibleWidth;
}

bool CanZoomIn(int32_t slideLen, int32_t zoom) {
  return zoom > 1 && MsToPixelAtZoom(slideLen, RoundEven(zoom / 2.0)) <= kCanvasWidth;
}

int32_t RulerLayout::LabelLeft(const RulerTick& tick, int32_t labelWidth, int32_t canvasWidth) const {
  if (spanMs <= 0) return 0;
  // Centred on its tick, but never cut by the canvas' left edge.
  return std::max(0, RoundEven(static_cast<double>(canvasWidth - 1) * tick.timeMs / spanMs - labelWidth / 2.0));
}

RulerLayout LayOutRuler(int32_t lengthMs, int32_t rightEdge, int32_t canvasWidth) {
  RulerLayout r;
  // A last segment inside the first column gives no scale: no ticks then.
  if (lengthMs <= 0 || rightEdge <= 1 || canvasWidth <= 1) return r;
  r.spanMs = RoundEven(static_cast<double>(canvasWidth - 1) * lengthMs / (rightEdge - 1));
  r.intervalMs = GetRulerInterval(r.spanMs, canvasWidth);
  r.tickStepMs = RoundEven(r.intervalMs / 5.0);
  if (r.tickStepMs <= 0) return r;
  const int32_t n = r.spanMs / r.tickStepMs;
  r.ticks.reserve(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) {
    RulerTick t;
    t.timeMs = r.tickStepMs * i;
    t.x = static_cast<int32_t>(static_cast<double>(t.timeMs) / r.spanMs * (canvasWidth - 1));
    t.major = i % 5 == 0;
    r.ticks.push_back(t);
  }
  return r;
}

ScrollState NextScroll(const ScrollState& old, int32_t rightEdge, int32_t visibleWidth, bool keepRatio,
                       int32_t newValue) {
  ScrollState s = old;
  if (visibleWidth >= rightEdge) {
    if (s.enabled) {
      s.value = 0;
      s.enabled = false;
    }
    return s;
  }
  s.max = rightEdge - visibleWidth;
  if (keepRatio) {
    const float ratio = old.max > 0 ? static_cast<float>(old.value) / static_cast<float>(old.max) : 0.f;
    s.value = RoundEven(static_cast<double>(s.max) * ratio);
  } else if (newValue >= 0) {
    s.value = newValue;
  }
  s.value = std::clamp(s.value, 0, s.max);
  s.enabled = true;
  return s;
}

int32_t FollowPlayLine(const ScrollState& s, int32_t playLeft, int32_t visibleWidth, int32_t largeChange) {
  if (!s.enabled || playLeft - s.value < visibleWidth) return s.value;
  return std::min(s.value + largeChange, s.max);
}

std::string PositionText(int32_t offsetMs, int32_t slideLenMs) {
  return modGlobal::SecToTimeStr(static_cast<float>(offsetMs) / 1000.f) + " / " +
         modGlobal::SecToTimeStr(static_cast<float>(slideLenMs) / 1000.f);
}

int32_t SeekTargetInSlide(int32_t slideStart, int32_t slideEnd, int32_t offsetMs) {
  int32_t p = slideStart + offsetMs;
  if (p >= slideEnd) p = slideEnd - 1;
  return p - p % 64;
}

PlayerRect FitPlayer(int32_t fw, int32_t fh, int32_t mw, int32_t mh) {
  PlayerRect r;
  if (mw <= 0 || mh <= 0 || fw <= 2 || fh <= 10) return r;
  int32_t w = 0, h = 0;
  if (static_cast<double>(fw) / fh > static_cast<double>(mw) / mh) {
    h = fh - 10;
    w = RoundEven(static_cast<double>(h) * mw / mh);
  } else {
    w = fw - 2;
    h = RoundEven(static_cast<double>(w) * mh / mw);
    if (h > fh - 10) {
      h = fh - 10;
      w = RoundEven(static_cast<double>(h) * mw / mh);
    }
  }
  if (w % 4 != 0) {
    w -= w % 4;
    h = RoundEven(static_cast<double>(w) * mh / mw);
  }
  r.width = w;
  r.height = h;
  r.left = (fw - w) / 2;
  r.top = (fh - h) / 2;
  return r;
}

}  // namespace audioeditor::waveview
