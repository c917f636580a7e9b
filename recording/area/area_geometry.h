#pragma once
// The capture area's arithmetic: the region frame's ring and handles, its
// size and position limits, the window highlight's ring, the 4-alignment of
// window rectangles, the pick test and the values typed into the dialog.
// Frame rectangles are relative to the capture monitor's top-left corner.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace area {

// Left, top, width, height.
struct Box {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t Right() const { return left + width; }  // exclusive
  int32_t Bottom() const { return top + height; }
  bool operator==(const Box&) const = default;
};

// Right and bottom exclusive.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

inline constexpr int32_t kRing = 3;  // the region frame's ring, pixels
inline constexpr int32_t kMinWidth = 240, kMaxWidth = 1920, kMinHeight = 180, kMaxHeight = 1080;

// Rounds to the nearest integer, halves to the even one.
int32_t RoundHalfEven(double v);

// An outer size the region frame refuses.
bool IsSizeInvalid(int32_t frameWidth, int32_t frameHeight, int32_t monitorWidth, int32_t monitorHeight);

// The frame at load from the stored capture rectangle (virtual-screen
// pixels): a stored size out of range gives 640 x 360 centred.
Box InitialFrame(int32_t recLeft, int32_t recTop, int32_t recWidth, int32_t recHeight, const Rect& monitor);

// Trims lo..hi (clamped to 0..limit) to a length that is a multiple of 4,
// taking pixels from the side away from the monitor edge.
void AlignSpan(int32_t& lo, int32_t& hi, int32_t limit);

// The region frame fitted to a window rectangle (monitor-relative, right and
// bottom exclusive); nullopt when the aligned size is out of range.
std::optional<Box> FitFrameToWindow(Rect window, int32_t monitorWidth, int32_t monitorHeight);

// The frame moved so that its capture region starts at (x, y) in
// virtual-screen pixels; clamped says it had to be kept on the monitor.
struct Moved {
  Box frame;
  bool clamped = false;
};
Moved MoveFrame(const Box& frame, int32_t x, int32_t y, const Rect& monitor);

// The frame resized to a capture size, clamped and rounded down to
// multiples of 4, its position pulled back onto the monitor.
Box ResizeFrame(const Box& frame, int32_t width, int32_t height, int32_t monitorWidth, int32_t monitorHeight);

// Handles: 0 top-left, 1 left, 2 bottom-left, 3 bottom, 4 bottom-right,
// 5 right, 6 top-right, 7 top corners and edges; 8 the move button.
inline constexpr int kMoveButton = 8;
inline constexpr int kHandleCount = 9;
// The frame after a drag of handle by (dx, dy) from start; current is the
// frame now.  A left or top edge dragged past the monitor stops there and
// the opposite edge stays put.
Box DragFrame(int handle, const Box& start, const Box& current, int32_t dx, int32_t dy, int32_t monitorWidth,
              int32_t monitorHeight);

// Where the frame's elements lie: the nine handles, then the close button.
struct Layout {
  std::array<Rect, kHandleCount + 1> elements;
  Rect outer, inner;
};
inline constexpr int32_t kCorner = 17, kEdge = 9, kMoveSize = 20, kCloseWidth = 21, kCloseHeight = 20;
Layout ArrangeFrame(const Box& frame);

// The highlight ring (2 px) around a window rectangle, clamped to the
// monitor; outOfRange when the aligned size could not be captured.
struct Highlight {
  Box ring;
  bool outOfRange = false;
};
Highlight HighlightRing(Rect window, int32_t monitorWidth, int32_t monitorHeight);

// Whether the pointer may pick the window under it (window mode only).
struct PickInput {
  int32_t captureMode = 0;
  int32_t x = 0, y = 0;          // pointer, virtual-screen pixels
  Rect monitor;                  // capture monitor
  Rect dialog;                   // the area dialog's window
  uint32_t window = 0;           // window under the pointer
  uint32_t dialogWindow = 0, highlightWindow = 0;
  const uint32_t* frameWindows = nullptr;  // the region frame's windows
  int frameWindowCount = 0;
};
bool IsWindowPickable(const PickInput& in);

// A box's text as a 32-bit integer (blanks around it allowed); nullopt when
// it is empty, not a number or too large.
std::optional<int32_t> ParseBoxValue(std::string_view text);
// Down toward zero to a multiple of 4.
inline int32_t AlignSize(int32_t v) { return v - v % 4; }
// The arrow-key step of a box: positions 1 (10 with Shift alone), sizes 4
// (12 with Shift alone).  shift: 1 Shift, 2 Ctrl, 4 Alt.
int32_t ArrowStep(bool sizeBox, int shift);

// The resolution dialog's sample pictures for an installation language:
// the keys of the high and the low picture.
std::array<std::string, 2> SamplePictureKeys(std::string_view language);

}  // namespace area
