#include "addin/frmRecStatus.h"

#include <cstdio>

#include "appbase/capture_monitor.h"
#include "plat/base/ticks.h"

namespace addin {

namespace {
constexpr int kWidthPx = 80, kHeightPx = 18, kInsetPx = 10;
}  // namespace

std::string RecStatusText(uint64_t elapsedMs) {
  const uint64_t s = (elapsedMs + 500) / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "REC %llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
  return buf;
}

frmRecStatus::frmRecStatus()
    : Form("frmRecStatus"), Label1(this, "Label1"), Label2(this, "Label2"), RecTimer(this, "RecTimer", 2000, false) {
  // Above the full-screen show, whose window the window manager stacks
  // over every window it manages: the badge is not managed.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  resize(kWidthPx, kHeightPx);
  Label1.setGeometry(0, 0, kWidthPx, kHeightPx);
  ui::SetBackColor(&Label1, 0xFFFFFF);
  Label1.SetBorder(true);
  Label2.setGeometry(2, 2, kWidthPx - 4, kHeightPx - 4);
  ui::SetBackColor(&Label2, 0xFFFFFF);
  ui::SetForeColor(&Label2, 0x0000FF);  // red
  Label2.SetAlignment(2);
  Label2.SetCaption("REC 0:00:00");
  RecTimer.OnTimer = [this] {
    Label2.SetCaption(RecStatusText(plat::GetTickCount64() - StartTick));
    raise();  // the show's window may have been raised over it
  };
}

void frmRecStatus::Form_Load() {
  // On the monitor that shows the recorded show, 10 pixels in from its
  // right and bottom edges.
  plat::display::Rect r;
  modGlobal::GetPhysicalMonitorRect(modGlobal::CaptureMonitor, r);
  if (r.Width() <= 0 || r.bottom - r.top <= 0) r = plat::display::Rect{0, 0, 1024, 768};
  move(r.right - kWidthPx - kInsetPx, r.bottom - kHeightPx - kInsetPx);
  setWindowOpacity(150.0 / 255.0);
  StartTick = plat::GetTickCount64();
  RecTimer.SetInterval(400);
  RecTimer.SetEnabled(true);
}

void frmRecStatus::Form_Unload(bool& cancel) {
  (void)cancel;
  RecTimer.SetEnabled(false);
  Label2.SetCaption("REC 0:00:00");
}

frmRecStatus& RecStatusForm() {
  static frmRecStatus* form = new frmRecStatus;  // lives as long as the program
  return *form;
}

}  // namespace addin
