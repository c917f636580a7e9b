#pragma once
// Monitor sizes, display modes, the recommended mode for an aspect ratio,
// resolution changes and centring forms, over the process's display
// (plat/display).  Monitor handle 0 is the primary monitor.
#include <cstdint>
#include <optional>

#include "plat/display/display.h"

class QWidget;

namespace modGlobal {

// The monitor's information; nullopt when it cannot be read (no display,
// or a handle that is not a monitor).
std::optional<plat::display::MonitorInfo> GetMonitorInfo(uint32_t hMonitor);
// The monitor that holds the point; 0 when none does.
uint32_t MonitorFromPoint(int32_t x, int32_t y);

// Pixels, or twips when bTwips is 1; 0 when the monitor cannot be queried.
// Inside the add-in the size is the display mode's, else the monitor's.
int32_t GetMonitorWidth(uint32_t hMonitor, int bTwips);
int32_t GetMonitorHeight(uint32_t hMonitor, int bTwips);
bool GetDisplayMode(uint32_t hMonitor, int32_t& Width, int32_t& Height);
// The largest mode of the current depth and rate within 1920 x 1080 whose
// aspect is RatioW:RatioH, else the largest such mode of any aspect; 0 x 0
// when there is none.
void FindRecommendedResolution(uint32_t hMonitor, int32_t RatioW, int32_t RatioH, int32_t& Width, int32_t& Height);
// Switches the monitor's mode; a size it does not offer changes nothing.
bool SetResolution(uint32_t hMonitor, int32_t Width, int32_t Height);
int32_t PixelsToTwipsX(int32_t pixels);
int32_t PixelsToTwipsY(int32_t pixels);
// Centres the form on the primary monitor; with bMainBar (outside the
// add-in) the recorder bar is centred horizontally as well.
void CenterForm(QWidget* form, bool bMainBar);
// The recorder bar centred horizontally on the primary monitor.
void CenterMainBar();

}  // namespace modGlobal
