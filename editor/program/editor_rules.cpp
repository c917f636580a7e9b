#include "editor/program/editor_rules.h"

#include <algorithm>
#include <cmath>

#include "shared/model/CGrid.h"

namespace editorRules {
namespace {

// The layout's integers take a quotient rounded half to even.
int Rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

constexpr int kGridLeft = 6;
constexpr int kGridWidth = 193;

}  // namespace

int32_t RoundDown64(int32_t t) { return t - t % 64; }

int32_t RoundUp64(int32_t t) { return (t + 63) - (t + 63) % 64; }

Size VideoArea(int frameW, int frameH, int picW, int picH) {
  const int roomW = frameW - 2, roomH = frameH - 10;
  if (picW <= 0 || picH <= 0 || roomW <= 0 || roomH <= 0) return {};
  int vw = 0, vh = 0;
  if (static_cast<double>(frameW) / frameH > static_cast<double>(picW) / picH) {
    vh = roomH;
    vw = Rounded(static_cast<double>(vh) * picW / picH);
  } else {
    vw = roomW;
    vh = Rounded(static_cast<double>(vw) * picH / picW);
    if (vh > roomH) {
      vh = roomH;
      vw = Rounded(static_cast<double>(vh) * picW / picH);
    }
  }
  if (vw % 4 != 0) {
    vw -= vw % 4;
    vh = Rounded(static_cast<double>(vw) * picH / picW);
  }
  return {vw, vh};
}

Layout ComputeLayout(int W, int H, int gridTop, int gridHeight, int vcrWidth, int picW, int picH) {
  Layout l;
  l.videoFrame = {kGridLeft, H - 137 - 45, 192, 137};
  l.picVideo = {l.videoFrame.left + (192 - 160) / 2, l.videoFrame.top + 8, 160, 120};
  l.btnChangeCursorPic = {kGridLeft, l.videoFrame.top - 28, 193, 20};
  l.chkDefaultCursor = {kGridLeft, l.videoFrame.top - 27, 14, 25};
  l.chkIndexType = {kGridLeft, l.chkDefaultCursor.top - 25, 193, 25};
  // The grid ends above the numbering option (no points label below it).
  int gh = l.chkIndexType.top - gridTop - 3;
  if (gridHeight % 2 != 0) gh -= 1;
  l.grid = {kGridLeft, gridTop, kGridWidth, std::max(gh, 0)};
  const int frameLeft = l.grid.right() + 7;
  l.zqFrame = {frameLeft, gridTop + 1, std::max(W - frameLeft - 24, 0),
               std::max(l.videoFrame.top + 137 - gridTop - 60, 0)};
  const Size v = VideoArea(l.zqFrame.width, l.zqFrame.height, picW, picH);
  l.videoPlaced = picW > 0 && picH > 0;
  l.player = {l.zqFrame.left + (l.zqFrame.width - v.w) / 2, l.zqFrame.top + (l.zqFrame.height - v.h) / 2, v.w, v.h};
  l.border = {l.player.left - 1, l.player.top - 1, l.player.width + 2, l.player.height + 2};
  l.progCtrl = {l.zqFrame.left, l.zqFrame.bottom() + 16, l.zqFrame.width, 10};
  l.vcrLeft = vcrWidth >= l.zqFrame.width ? l.zqFrame.left : l.zqFrame.left + (l.zqFrame.width - vcrWidth) / 2;
  l.vcrTop = l.progCtrl.top + 10 + 4;
  return l;
}

std::string CutCaption(const std::string& caption) {
  // Characters, not bytes: a caption may be in any language.
  std::u32string wide;
  for (size_t i = 0; i < caption.size();) {
    const unsigned char c = static_cast<unsigned char>(caption[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    wide.push_back(static_cast<char32_t>(i));
    i += n;
  }
  if (wide.size() <= 2) return caption;
  const size_t cut = wide.size() > 3 ? static_cast<size_t>(wide[3]) : caption.size();
  return caption.substr(0, cut) + "..";
}

void SetIndexButtonRules(const ToolbarInput& in, std::map<std::string, bool>& buttons) {
  buttons["AddIndex"] = true;
  buttons["RemoveIndex"] = true;
  for (int row : in.selection) {
    if (row < 1 || row > static_cast<int>(in.facts.size())) continue;
    const RowFacts& f = in.facts[static_cast<size_t>(row - 1)];
    if (f.page) {
      buttons["AddIndex"] = false;
      buttons["RemoveIndex"] = false;
      return;
    }
    if (!f.mediaAbove) {
      buttons["RemoveIndex"] = false;
      return;
    }
  }
}

ToolbarState SetToolbarRules(const ToolbarInput& in, const std::vector<std::string>& keys) {
  ToolbarState s;
  if (in.inteIndexMode) {
    for (const std::string& k : keys) s.buttons[k] = false;
    SetIndexButtonRules(in, s.buttons);
    s.playerButtonsChanged = false;
    return s;
  }
  for (const std::string& k : keys) s.buttons[k] = true;
  s.buttons["Undo"] = in.canUndo;
  s.buttons["Save"] = in.canUndo || in.backupExists || in.optionsChanged;
  s.buttons["Redo"] = in.canRedo;
  s.buttons["Delete"] = s.buttons["Up"] = s.buttons["Down"] = true;
  SetIndexButtonRules(in, s.buttons);
  s.cmdThumb = false;
  const int sel = in.selectedRow;
  if (sel >= 1 && sel <= static_cast<int>(in.facts.size()) && in.facts[static_cast<size_t>(sel - 1)].page) {
    s.cmdPrevFrame = s.cmdNextFrame = false;
    s.cmdThumb = in.selection.size() == 1;
  }
  if (sel == 1) s.buttons["Up"] = s.cmdPrev = false;
  if (sel == in.rows) s.buttons["Down"] = s.cmdNext = false;
  // Only the keys the toolbar has.
  for (auto it = s.buttons.begin(); it != s.buttons.end();) {
    it = std::find(keys.begin(), keys.end(), it->first) == keys.end() ? s.buttons.erase(it) : std::next(it);
  }
  return s;
}

int32_t SeekBarTarget(const CGrid& grid, int row, float value, int32_t slideLen, int32_t rowPos, int32_t rowEnd) {
  const int32_t a = static_cast<int32_t>(std::lround(static_cast<double>(value) * slideLen));
  int32_t t = grid.SliderPosToZqPos(row, a);
  if (t < rowEnd) {
    t = std::max(t, rowPos);
  } else {
    t = rowEnd - 1;
  }
  return RoundDown64(std::max(t, 0));
}

int MarkerX(int progLeft, int progWidth, int32_t s, int32_t slideLen, int markerWidth) {
  const long offset = slideLen > 0 ? std::lround(static_cast<double>(progWidth - 3) * s / slideLen) : 0;
  return progLeft + 1 + static_cast<int>(offset) - markerWidth / 2;
}

DropGap DropGapFromPoint(int y, int cellRow, int cellTop, int cellHeight, int firstTop, int lastBottom, int rows) {
  if (cellRow > 0) {
    if (y - cellTop < cellTop + cellHeight - y) return {cellRow - 1, cellTop};
    return {cellRow, cellTop + cellHeight};
  }
  if (y <= firstTop) return {0, firstTop};
  return {rows, lastBottom};
}

bool IsSelectionContiguous(const std::vector<int>& selection) {
  for (size_t i = 1; i < selection.size(); ++i)
    if (selection[i] != selection[i - 1] + 1) return false;
  return true;
}

bool CanDropAt(const std::vector<int>& selection, int after) {
  if (selection.empty() || !IsSelectionContiguous(selection)) return false;
  const auto selected = [&](int r) { return std::find(selection.begin(), selection.end(), r) != selection.end(); };
  return !selected(after + 1) && !(after > 0 && selected(after));
}

bool LeavesSomething(int32_t keptLen, int32_t a, int32_t b) { return keptLen - (b - a) > 0; }

}  // namespace editorRules
