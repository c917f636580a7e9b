#pragma once
// The recorder's capture-area state beside modGlobal::CaptureMode and
// CaptureMonitor (appbase/capture_monitor.h).  UI thread only.
#include "appbase/capture_monitor.h"

namespace modGlobal {

inline bool AreaDialogOpen = false;     // from the area dialog's load to the end of its unload
inline bool RegionFrameLoaded = false;  // while the region frame is loaded

// The region frame is on the screen: a region or window is captured.
inline bool FramedArea() { return CaptureMode != 0 && RegionFrameLoaded; }

}  // namespace modGlobal
