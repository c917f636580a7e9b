#pragma once
// The recorder's capture-area state beside modGlobal::CaptureMode and
// CaptureMonitor (appbase/capture_monitor.h).  UI thread only.
namespace modGlobal {

inline bool AreaDialogOpen = false;     // from the area dialog's load to the end of its unload
inline bool RegionFrameLoaded = false;  // while the region frame is loaded

}  // namespace modGlobal
