#pragma once
// The outer rectangle of a desktop window as the user sees it: the X
// window's place on the root grown by the window manager's frame
// (_NET_FRAME_EXTENTS).
#include <cstdint>

#include "recording/area/area_geometry.h"

namespace area {

// Virtual-screen pixels, right and bottom exclusive; false when the window
// is gone or there is no display.
bool GetWindowRect(uint32_t window, Rect& rect);

}  // namespace area
