#pragma once
// The overlays' pictures, drawn here rather than loaded: the palette's icon
// strip (18 x 18 cells at x = 18 x index; rows 0 normal, 18 selected, 36
// disabled, 54 both), its button frames (25 x 24 at x 0 normal, 25 hovered,
// 50 pressed) and the tool cursors by id.
#include <QCursor>
#include <QImage>

namespace overlay {

constexpr int kIconCell = 18;

const QImage& PaletteIcons();
const QImage& ButtonFrames();
QCursor OverlayCursor(int id);

}  // namespace overlay
