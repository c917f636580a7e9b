#pragma once
// The drawing overlays: the canvas and the whiteboard over the monitor that
// holds the capture area.  Called on the GUI thread; the overlays live on it.
#include <cstdint>

#include "plat/base/export.h"

extern "C" {

BRV_EXPORT int32_t CreateCanvas();       // 1; an open canvas is closed first
BRV_EXPORT int32_t DeleteCanvas();       // 1 closed, 0 none open
BRV_EXPORT int32_t CanvasEnabled();      // 1 when the canvas is open
BRV_EXPORT int32_t CreateWhiteboard();   // 1
BRV_EXPORT int32_t DeleteWhiteboard();   // 1 closed, 0 none open
BRV_EXPORT int32_t WhiteboardEnabled();  // 1 when the whiteboard is open
// The pen's width and colour (0x00BBGGRR) for the next strokes; 1.
BRV_EXPORT int32_t SetPenAttr(int32_t width, uint32_t colour);

}  // extern "C"

namespace overlay {
class OverlayWindow;
// The open overlays, for tests; null when closed.
OverlayWindow* OpenCanvas();
OverlayWindow* OpenWhiteboard();
}  // namespace overlay
