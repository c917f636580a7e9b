#include "appbase/display_modes.h"

#include <QWidget>

#include <cmath>

#include "appbase/globals.h"
#include "appbase/main_bar.h"
#include "plat/ui/app.h"

namespace modGlobal {
namespace {

namespace pd = plat::display;

bool InAddinScaledMode() { return HostMode == "PPT" && WinVersion >= 63; }

std::string DeviceOf(uint32_t hMonitor, bool& ok) {
  ok = true;
  if (hMonitor == 0) return "";
  std::optional<pd::MonitorInfo> info = GetMonitorInfo(hMonitor);
  ok = info.has_value();
  return info ? info->deviceName : "";
}

int32_t MonitorSize(uint32_t hMonitor, bool width) {
  if (InAddinScaledMode()) {
    int32_t w = 0, h = 0;
    if (!GetDisplayMode(hMonitor, w, h)) return 0;
    return width ? w : h;
  }
  std::optional<pd::MonitorInfo> info = GetMonitorInfo(hMonitor);
  if (!info) return 0;
  return width ? info->rect.Width() : info->rect.Height();
}

}  // namespace

std::optional<pd::MonitorInfo> GetMonitorInfo(uint32_t hMonitor) {
  pd::DisplayBackend* d = pd::Display();
  if (!d) return std::nullopt;
  for (const pd::MonitorInfo& m : d->Monitors())
    if (hMonitor == 0 ? m.primary : m.handle == hMonitor) return m;
  return std::nullopt;
}

uint32_t MonitorFromPoint(int32_t x, int32_t y) {
  pd::DisplayBackend* d = pd::Display();
  if (!d) return 0;
  const auto monitors = d->Monitors();
  const pd::MonitorInfo* m = pd::MonitorAt(monitors, x, y);
  return m ? m->handle : 0;
}

int32_t GetMonitorWidth(uint32_t hMonitor, int bTwips) {
  const int32_t px = MonitorSize(hMonitor, true);
  return bTwips == 1 ? PixelsToTwipsX(px) : px;
}

int32_t GetMonitorHeight(uint32_t hMonitor, int bTwips) {
  const int32_t px = MonitorSize(hMonitor, false);
  return bTwips == 1 ? PixelsToTwipsY(px) : px;
}

bool GetDisplayMode(uint32_t hMonitor, int32_t& Width, int32_t& Height) {
  bool ok = false;
  const std::string device = DeviceOf(hMonitor, ok);
  pd::DisplayBackend* d = pd::Display();
  pd::Mode mode;
  if (!ok || !d || !d->CurrentMode(device, mode)) return false;
  Width = mode.width;
  Height = mode.height;
  return true;
}

void FindRecommendedResolution(uint32_t hMonitor, int32_t RatioW, int32_t RatioH, int32_t& Width, int32_t& Height) {
  Width = Height = 0;
  bool ok = false;
  const std::string device = DeviceOf(hMonitor, ok);
  pd::DisplayBackend* d = pd::Display();
  pd::Mode current;
  if (!ok || !d || !d->CurrentMode(device, current) || RatioH == 0) return;
  const float ratio = static_cast<float>(RatioW) / static_cast<float>(RatioH);
  int64_t fallbackArea = 0;
  int32_t fallbackW = 0, fallbackH = 0;
  pd::Mode m;
  for (int32_t n = 0; d->EnumMode(device, n, m); ++n) {
    if (m.bitsPerPixel != current.bitsPerPixel || m.refresh != current.refresh || m.height <= 0) continue;
    const int64_t area = int64_t{m.width} * m.height;
    if (area > 2073600) continue;
    // The fallback is the largest mode whatever the order of the list.
    if (area > fallbackArea) {
      fallbackArea = area;
      fallbackW = m.width;
      fallbackH = m.height;
    }
    if (area > int64_t{Width} * Height &&
        std::fabs(ratio - static_cast<float>(m.width) / static_cast<float>(m.height)) < 0.001f) {
      Width = m.width;
      Height = m.height;
    }
  }
  if (Width == 0 || Height == 0) {
    Width = fallbackW;
    Height = fallbackH;
  }
}

bool SetResolution(uint32_t hMonitor, int32_t Width, int32_t Height) {
  bool ok = false;
  const std::string device = DeviceOf(hMonitor, ok);
  pd::DisplayBackend* d = pd::Display();
  if (!ok || !d) return false;
  return d->SetMode(device, Width, Height);
}

int32_t PixelsToTwipsX(int32_t pixels) { return pixels * ui::TwipsPerPixelX(); }
int32_t PixelsToTwipsY(int32_t pixels) { return pixels * ui::TwipsPerPixelY(); }

void CenterForm(QWidget* form, bool bMainBar) {
  if (!form) return;
  const int32_t w = GetMonitorWidth(0, 0), h = GetMonitorHeight(0, 0);
  form->move((w - form->width()) / 2, (h - form->height()) / 2);
  if (bMainBar && HostMode != "PPT") CenterMainBar();
}

void CenterMainBar() {
  frmMainBar& bar = MainBar();
  bar.move((GetMonitorWidth(0, 0) - bar.width()) / 2, bar.y());
}

}  // namespace modGlobal
