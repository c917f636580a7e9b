// What the bar's toolbar buttons do, the pictures of its two device buttons
// and the task-bar button the bar has while a dialog of its own is open.
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"
#include "plat/ui/dialogs.h"
#include "recorder/bar_hook.h"
#include "recorder/frmMainBar.h"
#include "recorder/hot_keys.h"
#include "recording/options/frmDevice.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"

namespace recorder {
namespace {

// The closing overlay window gets its messages.
void SettleOverlay() {
  for (int i = 0; i < 10; ++i) {
    ui::DoEvents();
    plat::Sleep(0);
  }
}

}  // namespace

void frmMainBar::Toolbar1_ButtonClick(const std::string& key) {
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (key == "record") {
    StartWinRecord();
  } else if (key == "stop") {
    StopWinRecord();
  } else if (key == "cut") {
    if (modGlobal::IsRecording) Cut();
  } else if (key == "pen") {
    if (CallOr(core.WhiteboardEnabled, 0) == 1) {
      CallOr(core.DeleteWhiteboard, 0);
      SettleOverlay();
    }
    modHook::SetDrawingPen();
    if (CallOr(core.CanvasEnabled, 0) == 1) {
      CallOr(core.DeleteCanvas, 0);
      return;
    }
    // The bar gets out of the way of the drawing.
    if (modGlobal::HideBarWhileRecording) {
      HoverTicks = 0;
      OutsideTicks = 0;
      move(frameGeometry().x(), HomeTopPx - height() - ui::TwipsToPixelsY(50));
    }
    CallOr(core.CreateCanvas, 0);
  } else if (key == "whiteboard") {
    if (!modGlobal::IsRecording) return;
    if (CallOr(core.CanvasEnabled, 0) == 1) {
      CallOr(core.DeleteCanvas, 0);
      SettleOverlay();
    }
    modHook::SetDrawingPen();
    if (CallOr(core.WhiteboardEnabled, 0) == 1)
      CallOr(core.DeleteWhiteboard, 0);
    else
      CallOr(core.CreateWhiteboard, 0);
  } else if (key == "webcam" || key == "audio") {
    StopLevelMeter();
    DeviceLockExit = false;
    HotKeysOff();
    bool locked = false;
    {
      frmDevice dialog(session_);
      dialog.DialogMode = key == "webcam" ? 1 : 2;
      dialog.Load();
      // Under the clicked button, 10 pixels below the bar.
      int buttonLeft = 0;
      if (QAction* b = Toolbar1.Button(key))
        if (QWidget* w = Toolbar1.widgetForAction(b)) buttonLeft = w->x();
      dialog.move(frameGeometry().x() + buttonLeft, frameGeometry().y() + height() + 10);
      dialog.Show(true);
      locked = DeviceLockExit;
    }
    HotKeysFromSetting();
    if (locked) {
      Unload();
      return;
    }
    StartLevelMeter(true);
    UpdateDeviceButtons();
  } else if (key == "selection") {
    mnuAreaSetting_Click();
  } else if (key == "dropdown") {
    ui::PopupMenu(&popMenu);
  }
}

void frmMainBar::UpdateDeviceButtons() {
  if (QAction* cam = Toolbar1.Button("webcam")) {
    const bool camera = !modGlobal::CurrentProject().videoSize.empty();
    cam->setIcon(QIcon(ImageList1.Picture(camera ? "webcam_on" : "webcam")));
    cam->setProperty("Image", camera ? 8 : 7);
  }
  const int32_t v = CallOr(bindings::CoreLib().GetVolumeScale, -1);
  if (QAction* mic = Toolbar1.Button("audio"); mic && v >= 0) {
    mic->setIcon(QIcon(ImageList1.Picture(v > 0 ? "audio" : "audio_muted")));
    mic->setProperty("Image", v > 0 ? 9 : 10);
  }
}

// The task-bar button is the window manager's skip-taskbar state; the bar
// is also an ordinary window meanwhile, since some task bars leave tool
// windows out whatever their state.
void frmMainBar::ShowTaskbarButton() {
  Hide();
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  ui::SetSkipTaskbar(this, false);
  Show(false);
}

void frmMainBar::HideTaskbarButton() {
  Hide();
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  ui::SetSkipTaskbar(this, true);
  Show(false);
}

}  // namespace recorder
