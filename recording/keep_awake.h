#pragma once
// Keeps the screen saver and power saving away while the bar is open: the
// freedesktop inhibit call on the session bus where there is one, and the
// X11 screen-saver suspend on the display.
namespace keepAwake {

// Idempotent; true when at least one of the two took.
bool Hold();
void Release();
bool Held();

}  // namespace keepAwake
