#pragma once
// A display whose monitors and modes are given by the test.  Switching a
// mode keeps the monitor's top-left corner and sizes its rectangle to the
// mode; the rectangle may also be given apart from the mode, as a scaled
// desktop reports it.
#include <vector>

#include "plat/display/display.h"

namespace plat::display {

struct FakeMonitor {
  std::string deviceName;
  Rect rect;
  bool primary = false;
  std::vector<Mode> modes;
  Mode current;
  bool readable = true;  // false: the monitor's mode cannot be read
};

class FakeDisplay : public DisplayBackend {
 public:
  explicit FakeDisplay(std::vector<FakeMonitor> monitors, int32_t bitsPerPixel = 32);

  std::vector<MonitorInfo> Monitors() override;
  int32_t BitsPerPixel() override { return bpp_; }
  bool CurrentMode(std::string_view device, Mode& mode) override;
  bool EnumMode(std::string_view device, int32_t n, Mode& mode) override;
  bool SetMode(std::string_view device, int32_t width, int32_t height) override;

  // For tests: the monitors as they stand, and how many switches were made.
  std::vector<FakeMonitor>& State() { return monitors_; }
  int SetModeCalls() const { return setModeCalls_; }
  void SetBitsPerPixel(int32_t bpp) { bpp_ = bpp; }

 private:
  FakeMonitor* Find(std::string_view device);
  std::vector<FakeMonitor> monitors_;
  int32_t bpp_;
  int setModeCalls_ = 0;
};

// The layout "fake" opens: 1920x1080 (primary), 1280x1024 to its right and
// 1024x768 to the left, each offering a few common modes at 32 bits, 60 Hz.
std::vector<FakeMonitor> ThreeMonitorLayout();

}  // namespace plat::display
