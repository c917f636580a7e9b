// The commands that set up the next recording: options, devices, screen
// resolution and capture area.
#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/frmSelectMonitor.h"
#include "appbase/language.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recorder/hot_keys.h"
#include "recording/area/area_state.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/area/frmChangeRes.h"
#include "recording/area/frmRecRgn.h"
#include "recording/options/frmConfig.h"
#include "recording/options/frmDevice.h"

namespace recorder {
namespace {

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

}  // namespace

void frmMainBar::mnuConfigure_Click() {
  StopLevelMeter();
  HotKeysOff();
  {
    frmConfig dialog(session_);
    dialog.Show(true);
  }
  HotKeysFromSetting();
  StartLevelMeter(true);
  UpdateDeviceButtons();
}

void frmMainBar::mnuDevice_Click() {
  StopLevelMeter();
  DeviceLockExit = false;
  HotKeysOff();
  {
    frmDevice dialog(session_);
    dialog.DialogMode = 0;
    dialog.Show(true);
  }
  HotKeysFromSetting();
  if (DeviceLockExit) {
    // Another program holds the capture device: the recorder closes.
    Unload();
    return;
  }
  StartLevelMeter(true);
  UpdateDeviceButtons();
}

void frmMainBar::mnuChangeRes_Click() {
  if (modGlobal::FramedArea()) RecRgnForm().Hide();
  HotKeysOff();
  ChangeResForm().Show(true);
  HotKeysFromSetting();
  if (modGlobal::FramedArea()) RecRgnForm().Show(false);
}

void frmMainBar::mnuAreaSetting_Click() {
  using namespace modGlobal;
  if (!EnumMonitors(session_)) {
    Tell(modLanguage::GetLangText("monitor", "msgLimit", "Quorvel does not support more than 6 monitors!"));
    return;
  }
  HotKeysOff();
  SelectedMonitorIndex = PrimaryMonitorIndex;
  if (MonitorCount > 1) {
    DialogResult = -1;
    setEnabled(false);
    frmSelectMonitor& chooser = SelectMonitorForm(session_);
    chooser.Show(false);
    // A chooser closed by its window's close box counts as cancelled.
    while (DialogResult == -1 && chooser.IsLoaded()) {
      ui::DoEvents();
      plat::Sleep(10);
    }
    if (DialogResult == -1) DialogResult = 0;
    setEnabled(true);
    if (DialogResult == 0) {
      HotKeysFromSetting();
      return;
    }
  }
  // A choice outside the monitor table names no monitor.
  const int32_t i = SelectedMonitorIndex;
  const bool inTable = i >= 0 && i < kMaxMonitors && i < std::max(MonitorCount, 1);
  const plat::display::Rect r = inTable ? MonitorRects[static_cast<size_t>(i)] : plat::display::Rect{};
  CaptureMonitor = inTable ? MonitorFromPoint(r.left, r.top) : 0;
  if (CaptureMonitor == 0) {
    Tell(modLanguage::GetLangText("monitor", "msgGetMonitorError", "Could not find selected monitor!"));
    HotKeysFromSetting();
    return;
  }
  frmAreaSetting& area = AreaSettingForm(session_);
  area.Load();
  const int32_t monitorW = PixelsToTwipsX(r.right - r.left), monitorH = PixelsToTwipsY(r.bottom - r.top);
  const int32_t left = PixelsToTwipsX(r.left) + (monitorW - area.WidthTw()) / 2;
  const int32_t top = PixelsToTwipsY(r.top) + (monitorH - area.HeightTw()) / 2;
  area.MoveTw(left, top, area.WidthTw(), area.HeightTw());
  // The dialog gives the bar back when it closes; it puts the hot keys back itself.
  area.OnUnloaded = [this] { Show(false); };
  Hide();
  area.Show(false);
}

}  // namespace recorder
