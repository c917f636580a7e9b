#pragma once
// The geometry of the waveform view: slide-relative time against pixel
// columns at a slide's zoom (64 ms blocks per column), the ruler's ticks and
// labels, the zoom limits, the scroll range, the position text and the
// player's place in its frame.  Pure arithmetic; the window applies it.
#include <cstdint>
#include <string>
#include <vector>

namespace audioeditor::waveview {

// The width of the ruler and track canvases, also the right-hand limit of
// zooming in and of a dragged segment.
inline constexpr int32_t kCanvasWidth = 16383;

// 1-based column of a slide-relative time.
double MsToPixelAtZoom(int32_t ms, int32_t zoom);
// Slide-relative time of a 1-based column; 0 for columns up to 1.
int32_t PixelToMs(int32_t x, int32_t zoom);

struct SegmentPlace {
  float left = 0;
  float width = 0;
};
// Where a segment of [pos, posEnd) stands on its track; a segment shares its
// first column with the last one of a predecessor that ends where it starts.
SegmentPlace LayOutSegment(int32_t pos, int32_t posEnd, int32_t slideStart, int32_t zoom);

struct InitialFit {
  int32_t zoom = 1;
  int32_t width = 1;
};
// The finest power-of-two zoom at which a slide of `blocks` 64 ms blocks
// fits the visible width, and the first segment's width there.
InitialFit FitSlide(int32_t blocks, int32_t visibleWidth);

bool CanZoomOut(int32_t slideLen, int32_t zoom, int32_t visibleWidth);
bool CanZoomIn(int32_t slideLen, int32_t zoom);

struct RulerTick {
  int32_t timeMs = 0;
  int32_t x = 0;  // column of the tick line
  bool major = false;
};
struct RulerLayout {
  int32_t spanMs = 0;  // what the whole canvas width covers
  int32_t intervalMs = 0;
  int32_t tickStepMs = 0;
  std::vector<RulerTick> ticks;
  // Left edge of a major tick's label of the given width.
  int32_t LabelLeft(const RulerTick& tick, int32_t labelWidth, int32_t canvasWidth = kCanvasWidth) const;
};
// Ticks for a slide of lengthMs whose last segment ends at column rightEdge
// (exclusive).  Empty for a slide without a measurable scale.
RulerLayout LayOutRuler(int32_t lengthMs, int32_t rightEdge, int32_t canvasWidth = kCanvasWidth);

struct ScrollState {
  bool enabled = false;
  int32_t max = 0;
  int32_t value = 0;
};
// The scroll bar after the slide's right edge or the view changed.
// keepRatio keeps the value's share of the range; else newValue >= 0 is
// taken and -1 keeps the value.
ScrollState NextScroll(const ScrollState& old, int32_t rightEdge, int32_t visibleWidth, bool keepRatio,
                       int32_t newValue);
// The value after the play line moved to column playLeft (0-based, on the
// canvas): one page on when it left the view to the right, never back.
int32_t FollowPlayLine(const ScrollState& s, int32_t playLeft, int32_t visibleWidth, int32_t largeChange);

// "elapsed / length" of a slide, each as h:mm:ss.t cut, not rounded.
std::string PositionText(int32_t offsetMs, int32_t slideLenMs);
// What a web-page row shows instead.
inline constexpr char kPagePositionText[] = " --:--:-- / --:--:--";
// The absolute position a seek inside a slide goes to: never past the
// slide's last millisecond, cut down to the 64 ms grid.
int32_t SeekTargetInSlide(int32_t slideStart, int32_t slideEnd, int32_t offsetMs);

struct PlayerRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The player in a frame of fw x fh, keeping the picture's proportions, its
// width a multiple of 4, centred.  Zero size for a picture without a size.
PlayerRect FitPlayer(int32_t fw, int32_t fh, int32_t mw, int32_t mh);

}  // namespace audioeditor::waveview
