#pragma once
// Which monitor a recording captures, how large the picture is and where
// the capture rectangle lies: the monitor table (at most 6), the
// recommended mode, the colour-depth check, the large-size and
// different-size questions, and in the add-in the fitting of the capture
// area to the slide's aspect with masks over the rest of the screen.
// Program-wide state of the recorder and the add-in (UI thread only).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/display/display.h"

namespace appbase {
class ProjectSession;
}

namespace modGlobal {

inline constexpr int kMaxMonitors = 6;

inline int32_t CaptureMode = 0;  // 0 full screen, 1 region, 2 window
inline uint32_t CaptureMonitor = 0;
inline int32_t MonitorWidth = 0, MonitorHeight = 0;
inline int32_t CaptureWidth = 0, CaptureHeight = 0;
// Screen pixels; right = left + width - 1.
inline int32_t CaptureLeft = 0, CaptureTop = 0, CaptureRight = 0, CaptureBottom = 0;
inline int32_t MaxModeWidth = 0, MaxModeHeight = 0;
inline int32_t RecommendedWidth = 0, RecommendedHeight = 0;
inline float SlideWidth = 4, SlideHeight = 3;  // set by the add-in; only the ratio counts
inline int32_t MonitorCount = 0;
inline int32_t PrimaryMonitorIndex = -1;
inline int32_t SelectedMonitorIndex = 0;
inline int32_t RememberedMonitorIndex = -1;
inline std::array<plat::display::Rect, kMaxMonitors> MonitorRects{};
inline std::array<std::string, kMaxMonitors> MonitorNames{};
// -1 while the monitor dialog is open, 0 cancelled, else continue.
inline int32_t DialogResult = 0;
inline bool ResolutionChanged = false;

// The capture region's inner rectangle (right and bottom inclusive), kept
// current by the recorder's region frame while CaptureMode is not 0.
struct RecRegionRect {
  int32_t RecLeft = 0, RecTop = 0, RecRight = -1, RecBottom = -1, RecWidth = 0, RecHeight = 0;
};
inline RecRegionRect RecRegion;

// x, y: in the add-in the slide-show window's position in points; else 0, 0.
// The session's recording is the one whose size a new recording must keep;
// the forms without a session check against the program's own.
bool LoadMaskForms(float x, float y, const appbase::ProjectSession& session);
bool LoadMaskForms(float x, float y);
bool CheckCaptureMonitor(float x, float y, const appbase::ProjectSession& session);
bool CheckCaptureMonitor(float x, float y);
bool AskLargeCaptureSize();
bool AskDifferentCaptureSize(int32_t width, int32_t height, const appbase::ProjectSession& session);
// While kept, each capture-size question is asked once and its answer
// given again without asking: the add-in asks before its full-screen show
// starts, and the recording's start under the show takes the same answers.
// Turning it on or off forgets what was answered.
void KeepCaptureAnswers(bool keep);
void FitToScreenRatio(int32_t& width, int32_t& height, int32_t screenWidth, int32_t screenHeight);
// The monitor table; the monitor the session's project remembers is
// RememberedMonitorIndex (the program's project without a session).
bool EnumMonitors(const appbase::ProjectSession& session);
bool EnumMonitors();
bool CountMonitors();
bool GetMonitorResolutions(uint32_t monitor);
bool FindPreferredMode(int32_t ratioWidth, int32_t ratioHeight, const std::vector<plat::display::Mode>& modes,
                       int32_t& width, int32_t& height);
bool IsDisplayModeAvailable(uint32_t monitor, int32_t width, int32_t height);
void GetPhysicalMonitorRect(uint32_t monitor, plat::display::Rect& rect);
void GetMonitorScale(uint32_t monitor, double& sx, double& sy);
bool PhysicalToLogicalRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
int32_t PointsToPixelsX(float v);
int32_t PointsToPixelsY(float v);

// "WxH" as the dialogs show a size.
std::string SizeText(int32_t width, int32_t height);
// The width the recorder stores for a display width (1366 records as 1364)
// and back.
inline int32_t RecordedWidth(int32_t w) { return w == 1366 ? 1364 : w; }
inline int32_t DisplayWidth(int32_t w) { return w == 1364 ? 1366 : w; }

}  // namespace modGlobal
