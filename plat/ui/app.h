#pragma once
// The GUI program's application object, its message pump and the unit
// conversions forms are laid out in.
#include <cstdint>

#include "plat/base/export.h"

namespace ui {

// Creates the QApplication when there is none yet (tests, libraries that
// show a dialog) and joins the thread's window messages to its event loop.
BRV_EXPORT void EnsureApplication();

// Makes the calling (UI) thread's plat window messages run from the Qt
// event loop, nested loops of modal dialogs included.  Idempotent.
BRV_EXPORT void InstallMessagePump();

// Runs every pending event and window message of the UI thread once.
BRV_EXPORT void DoEvents();

// Waits the given time while serving events and window messages as they
// come, so that a window polling a job answers clicks and the accessibility
// bus at once rather than once per poll.
BRV_EXPORT void DoEventsFor(int milliseconds);

// Twips: 1440 per logical inch, so 15 per pixel at 96 dpi.
BRV_EXPORT int TwipsPerPixelX();
BRV_EXPORT int TwipsPerPixelY();
inline int PixelsToTwipsX(int px) { return px * TwipsPerPixelX(); }
inline int PixelsToTwipsY(int px) { return px * TwipsPerPixelY(); }
inline int TwipsToPixelsX(int tw) { return tw / TwipsPerPixelX(); }
inline int TwipsToPixelsY(int tw) { return tw / TwipsPerPixelY(); }

// Colours as the forms give them: 0x00BBGGRR.
constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

}  // namespace ui
