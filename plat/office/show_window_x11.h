#pragma once
// Impress's slide-show window as an X11 window of the display: found among
// the top-level windows and given the input focus, so that the keys of the
// presenter reach the show.
#include <cstdint>

namespace office {

// The full-screen presentation window of LibreOffice; 0 when none is up.
uint32_t FindShowWindow();
// Asks the window manager to activate the window and gives it the focus.
bool ActivateX11Window(uint32_t window);
// Makes window a transient of the show's window, so that the window
// manager keeps it above the full-screen show (and raises it there).
bool KeepAboveShow(uint32_t window, uint32_t show);

}  // namespace office
