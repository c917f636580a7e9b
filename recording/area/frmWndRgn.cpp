#include "recording/area/frmWndRgn.h"

#include <QRegion>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "plat/ui/controls.h"
#include "recording/area/area_state.h"
#include "recording/area/frmAreaSetting.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kBlack = 0;  // 0x00BBGGRR

int32_t MonW() { return modGlobal::GetMonitorWidth(modGlobal::CaptureMonitor, 0); }
int32_t MonH() { return modGlobal::GetMonitorHeight(modGlobal::CaptureMonitor, 0); }
QPoint MonOrigin() {
  const auto info = modGlobal::GetMonitorInfo(modGlobal::CaptureMonitor);
  return info ? QPoint(info->rect.left, info->rect.top) : QPoint(0, 0);
}

}  // namespace

frmWndRgn::frmWndRgn() : Form("frmWndRgn") {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  ui::SetBackColor(this, kGreen);
}

uint32_t frmWndRgn::RingColor() const { return ui::BackColorOf(this); }

void frmWndRgn::CoverMonitor() {
  const QPoint o = MonOrigin();
  setGeometry(o.x(), o.y(), MonW() + 2, MonH() + 2);
}

void frmWndRgn::Form_Load() {
  ring_ = {area::RoundHalfEven((MonW() - 644) / 2.0), area::RoundHalfEven((MonH() - 364) / 2.0), 644, 364};
  CoverMonitor();
  minimized_ = false;
  ApplyRingRegion();
}

void frmWndRgn::Minimize() {
  if (minimized_) return;
  const QPoint o = MonOrigin();
  setGeometry(o.x(), o.y(), 1, 1);
  ui::SetBackColor(this, kBlack);
  minimized_ = true;
}

void frmWndRgn::Maximize() {
  if (!minimized_) return;
  CoverMonitor();
  minimized_ = false;
}

void frmWndRgn::SetWndRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const area::Highlight h = area::HighlightRing({left, top, right, bottom}, MonW(), MonH());
  ui::SetBackColor(this, h.outOfRange ? kYellow : kGreen);
  ring_ = h.ring;
  ApplyRingRegion();
  if (modGlobal::AreaDialogOpen) AreaSettingForm().UpdateAreaInfo();
  if (isVisible()) raise();
}

void frmWndRgn::ApplyRingRegion() {
  const QRect outer(ring_.left, ring_.top, ring_.width, ring_.height);
  setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(2, 2, -2, -2))));
  update();
}

frmWndRgn& WndRgnForm() {
  static frmWndRgn* f = new frmWndRgn;
  return *f;
}
