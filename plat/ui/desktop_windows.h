#pragma once
// Top-level windows of other programs on the desktop (X11): which belong to
// a process, and bringing one to the top.  Without an X display every call
// finds nothing and does nothing.
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "plat/base/export.h"

class QWidget;

namespace ui {

using DesktopWindow = uint32_t;

// Top-level windows in stacking order, bottom first.
BRV_EXPORT std::vector<DesktopWindow> TopLevelWindows();
// The process that made the window (_NET_WM_PID), 0 when unknown.
BRV_EXPORT pid_t WindowProcess(DesktopWindow w);
// To the top of the window order, without moving or sizing it.
BRV_EXPORT bool BringWindowToTop(DesktopWindow w);
// True when w is the active window of this program.
BRV_EXPORT bool IsForegroundWindow(const QWidget* w);

// Whether the window manager leaves a top-level window of ours out of the
// task bar (_NET_WM_STATE_SKIP_TASKBAR); the wish is kept and applied again
// each time the window is shown.  False when there is no X display to tell.
BRV_EXPORT bool SetSkipTaskbar(QWidget* w, bool skip);
BRV_EXPORT bool WantsSkipTaskbar(const QWidget* w);

}  // namespace ui
