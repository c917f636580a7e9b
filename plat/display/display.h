#pragma once
// Monitors and display modes: which monitors there are and where, each
// monitor's current mode, the modes it offers, and switching to one of
// them.  Two devices: RandR on the X display and a fake display for tests
// (Xvfb's RandR offers one mode and no second monitor).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::display {

// Desktop pixels; right and bottom exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

struct Mode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t refresh = 0;  // Hz; 0 when the device does not say
};

struct MonitorInfo {
  uint32_t handle = 0;  // never 0; stable while the layout stays
  Rect rect;
  std::string deviceName;
  bool primary = false;
};

// Not thread-safe: used from the UI thread.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // In the system's order; the primary monitor is marked.
  virtual std::vector<MonitorInfo> Monitors() = 0;
  // Bits per pixel of the screen.
  virtual int32_t BitsPerPixel() = 0;
  // device "" is the primary monitor's.
  virtual bool CurrentMode(std::string_view device, Mode& mode) = 0;
  // Mode number n (from 0) of the device; false past the last.
  virtual bool EnumMode(std::string_view device, int32_t n, Mode& mode) = 0;
  // Switches the device to a mode of this size it offers; false (nothing
  // changed) when it offers none or the switch fails.
  virtual bool SetMode(std::string_view device, int32_t width, int32_t height) = 0;
};

// Devices by name: "randr" (the display in $DISPLAY) and, only when
// BRIVANTA_TEST_DEVICES=1, "fake" (three monitors, see FakeDisplay).
std::vector<std::string> DisplayDeviceNames();
std::unique_ptr<DisplayBackend> OpenDisplay(std::string_view name);
// RandR on the named X display (null = $DISPLAY); null when it cannot be
// opened.
std::unique_ptr<DisplayBackend> OpenRandR(const char* display = nullptr);

// The process's display: the one installed with UseDisplay, else RandR on
// $DISPLAY opened on first use; null when there is none.
DisplayBackend* Display();
// Installs a display (null: back to RandR on $DISPLAY).
void UseDisplay(std::unique_ptr<DisplayBackend> display);

// The monitor that holds the point, or nullptr.
const MonitorInfo* MonitorAt(const std::vector<MonitorInfo>& monitors, int32_t x, int32_t y);
const MonitorInfo* MonitorByHandle(const std::vector<MonitorInfo>& monitors, uint32_t handle);

}  // namespace plat::display
