#include <cstdlib>
#include <cstring>

#include "plat/display/display.h"
#include "plat/display/fake_display.h"

namespace plat::display {
namespace {

struct Current {
  std::unique_ptr<DisplayBackend> installed;
  std::unique_ptr<DisplayBackend> randr;
  bool triedRandr = false;
};

Current& State() {
  static Current c;
  return c;
}

bool Inside(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

std::vector<std::string> DisplayDeviceNames() {
  std::vector<std::string> names{"randr"};
  const char* test = std::getenv("BRIVANTA_TEST_DEVICES");
  if (test && std::strcmp(test, "1") == 0) names.push_back("fake");
  return names;
}

std::unique_ptr<DisplayBackend> OpenDisplay(std::string_view name) {
  if (name == "randr") return OpenRandR(nullptr);
  if (name == "fake") return std::make_unique<FakeDisplay>(ThreeMonitorLayout());
  return nullptr;
}

DisplayBackend* Display() {
  Current& c = State();
  if (c.installed) return c.installed.get();
  if (!c.triedRandr) {
    c.triedRandr = true;
    c.randr = OpenRandR(nullptr);
  }
  return c.randr.get();
}

void UseDisplay(std::unique_ptr<DisplayBackend> display) { State().installed = std::move(display); }

const MonitorInfo* MonitorAt(const std::vector<MonitorInfo>& monitors, int32_t x, int32_t y) {
  for (const MonitorInfo& m : monitors)
    if (Inside(m.rect, x, y)) return &m;
  return nullptr;
}

const MonitorInfo* MonitorByHandle(const std::vector<MonitorInfo>& monitors, uint32_t handle) {
  for (const MonitorInfo& m : monitors)
    if (m.handle == handle) return &m;
  return nullptr;
}

}  // namespace plat::display
