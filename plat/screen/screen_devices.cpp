#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plat/screen/screen_source.h"
#include "plat/screen/synthetic_screen.h"

namespace plat::screen {

Monitor MonitorOfRect(const std::vector<Monitor>& monitors, int32_t left, int32_t top,
                      int32_t right, int32_t bottom) {
  Monitor best = monitors.empty() ? Monitor{} : monitors.front();
  int64_t bestArea = 0;
  for (const Monitor& m : monitors) {
    const int64_t w = std::min(right, m.x + m.width) - std::max(left, m.x);
    const int64_t h = std::min(bottom, m.y + m.height) - std::max(top, m.y);
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = m;
    }
  }
  return best;
}

std::vector<std::string> ScreenDeviceNames() {
  std::vector<std::string> names{"x11"};
  const char* test = std::getenv("BRIVANTA_TEST_DEVICES");
  if (test && std::strcmp(test, "1") == 0) names.push_back("synthetic");
  return names;
}

std::unique_ptr<ScreenSource> OpenScreen(std::string_view name) {
  if (name == "x11") return OpenX11Screen(nullptr);
  // A 1280 x 720 desktop at 32 bits, as a test machine would have.
  if (name == "synthetic") return std::make_unique<SyntheticScreen>(1280, 720, 32);
  return nullptr;
}

}  // namespace plat::screen
