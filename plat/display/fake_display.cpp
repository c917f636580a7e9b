#include "plat/display/fake_display.h"

namespace plat::display {

FakeDisplay::FakeDisplay(std::vector<FakeMonitor> monitors, int32_t bitsPerPixel)
    : monitors_(std::move(monitors)), bpp_(bitsPerPixel) {}

std::vector<MonitorInfo> FakeDisplay::Monitors() {
  std::vector<MonitorInfo> out;
  for (size_t i = 0; i < monitors_.size(); ++i)
    out.push_back({static_cast<uint32_t>(i + 1), monitors_[i].rect, monitors_[i].deviceName, monitors_[i].primary});
  return out;
}

FakeMonitor* FakeDisplay::Find(std::string_view device) {
  for (FakeMonitor& m : monitors_)
    if (device.empty() ? m.primary : m.deviceName == device) return &m;
  return nullptr;
}

bool FakeDisplay::CurrentMode(std::string_view device, Mode& mode) {
  FakeMonitor* m = Find(device);
  if (!m || !m->readable) return false;
  mode = m->current;
  return true;
}

bool FakeDisplay::EnumMode(std::string_view device, int32_t n, Mode& mode) {
  FakeMonitor* m = Find(device);
  if (!m || !m->readable || n < 0 || static_cast<size_t>(n) >= m->modes.size()) return false;
  mode = m->modes[static_cast<size_t>(n)];
  return true;
}

bool FakeDisplay::SetMode(std::string_view device, int32_t width, int32_t height) {
  ++setModeCalls_;
  FakeMonitor* m = Find(device);
  if (!m) return false;
  const Mode* pick = nullptr;
  for (const Mode& md : m->modes) {
    if (md.width != width || md.height != height) continue;
    if (!pick || (md.refresh == m->current.refresh && md.bitsPerPixel == m->current.bitsPerPixel)) pick = &md;
  }
  if (!pick) return false;
  m->current = *pick;
  m->rect.right = m->rect.left + width;
  m->rect.bottom = m->rect.top + height;
  return true;
}

std::vector<FakeMonitor> ThreeMonitorLayout() {
  auto modes = [](std::vector<std::pair<int32_t, int32_t>> sizes) {
    std::vector<Mode> out;
    for (auto [w, h] : sizes) out.push_back({w, h, 32, 60});
    return out;
  };
  std::vector<FakeMonitor> m(3);
  m[0] = {"DISPLAY1", {0, 0, 1920, 1080}, true, modes({{1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720}, {1024, 768}}),
          {1920, 1080, 32, 60}};
  m[1] = {"DISPLAY2", {1920, 0, 3200, 1024}, false, modes({{1280, 1024}, {1280, 800}, {1024, 768}}),
          {1280, 1024, 32, 60}};
  m[2] = {"DISPLAY3", {-1024, 0, 0, 768}, false, modes({{1024, 768}, {800, 600}}), {1024, 768, 32, 60}};
  return m;
}

}  // namespace plat::display
