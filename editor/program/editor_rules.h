#pragma once
// The main window's rules that depend on numbers only: the 64-ms time grid,
// the video area and the placement of the controls for a window and picture
// size, the toolbar's enabling, the seek bar's target and the trim markers.
// Kept apart from the window so that each can be checked on its own.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGrid;

namespace editorRules {

// Index positions and trim marks lie on 64 ms steps.
int32_t RoundDown64(int32_t t);
int32_t RoundUp64(int32_t t);

struct Size {
  int w = 0, h = 0;
};
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

// The player's size inside a frame for a picture of w x h.  A picture or a
// frame of no size (an empty project's 0 x 0 header) gives 0 x 0.
Size VideoArea(int frameW, int frameH, int picW, int picH);

// Where InitLayout puts the controls (pixels of the window's client area).
struct Layout {
  Rect videoFrame, picVideo, btnChangeCursorPic, chkDefaultCursor, chkIndexType, grid, zqFrame;
  Rect player, border, progCtrl;
  int vcrLeft = 0, vcrTop = 0;
  bool videoPlaced = false;  // false: the picture size was unknown
};
// W, H: the client area; gridTop: the grid's top edge (below the toolbar);
// gridHeight: its current height (the odd-height rule); vcrWidth: the
// player button strip's width; picW x picH: the media's picture size.
Layout ComputeLayout(int W, int H, int gridTop, int gridHeight, int vcrWidth, int picW, int picH);

// A caption cut for a toolbar too wide for its window.
std::string CutCaption(const std::string& caption);

// What the toolbar and player buttons depend on.
struct RowFacts {
  bool page = false;      // the row is a page row
  bool mediaAbove = false;  // some media row lies above it
};
struct ToolbarInput {
  bool inteIndexMode = false;
  bool canUndo = false, canRedo = false;
  bool backupExists = false;  // "media.zq.__": saved once since opening
  bool optionsChanged = false;  // numbering, cursor, volume or cursor picture
  int rows = 0;
  int selectedRow = 0;  // the first selected row
  std::vector<int> selection;  // the selected rows, in order
  std::vector<RowFacts> facts;  // per row, 1-based via facts[row - 1]
};
struct ToolbarState {
  std::map<std::string, bool> buttons;  // toolbar keys
  bool cmdThumb = false, cmdPrevFrame = true, cmdNextFrame = true, cmdPrev = true, cmdNext = true;
  bool playerButtonsChanged = true;  // false while the points dialog is open
};
// keys: the toolbar's button keys.
ToolbarState SetToolbarRules(const ToolbarInput& in, const std::vector<std::string>& keys);
// AddIndex and RemoveIndex by the selected rows.
void SetIndexButtonRules(const ToolbarInput& in, std::map<std::string, bool>& buttons);

// The media time a release on the seek bar seeks to, value the bar's
// fraction; rowPos and rowEnd the current row's start and end.
int32_t SeekBarTarget(const CGrid& grid, int row, float value, int32_t slideLen, int32_t rowPos, int32_t rowEnd);

// The left edge of a trim marker over the seek bar for the kept position s;
// with no kept length the marker stands at the bar's start.
int MarkerX(int progLeft, int progWidth, int32_t s, int32_t slideLen, int markerWidth);

// The gap between rows nearest to a point of a dragged row's grid: the row
// after which to drop (0: before the first) and the y of the line.  cellRow
// is the row under the point (0 for none) with its top and height; firstTop
// and lastBottom the first row's top and the last row's bottom.
struct DropGap {
  int after = 0;
  int lineY = 0;
};
DropGap DropGapFromPoint(int y, int cellRow, int cellTop, int cellHeight, int firstTop, int lastBottom, int rows);
// Selected rows in order: at most one, or one block without a gap.
bool IsSelectionContiguous(const std::vector<int>& selection);
// A drop right before, right after or inside the dragged block is none.
bool CanDropAt(const std::vector<int>& selection, int after);

// Whether removing the kept range a..b of a row leaves some of it.
bool LeavesSomething(int32_t keptLen, int32_t a, int32_t b);

}  // namespace editorRules
