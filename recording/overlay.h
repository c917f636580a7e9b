#pragma once
// The drawing overlays of a recording, the canvas (F10) and the whiteboard
// (F11): the bar's hot keys and the add-in's slide show open and close them.
namespace modHook {

// Opens or closes that overlay (canvas true, whiteboard false), closing the
// other one first.
void ToggleOverlay(bool canvas);
// Red pen of width 2 for the canvas and the whiteboard.
void SetDrawingPen();

}  // namespace modHook
