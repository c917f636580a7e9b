#include "recorder/bar_hook.h"

#include <string_view>

#include "appbase/globals.h"
#include "appbase/main_bar.h"
#include "appbase/project_file.h"
#include "appbase/time_text.h"
#include "hook/zqhook.h"
#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "recorder/frmMainBar.h"
#include "recording/level_meter.h"
#include "recording/modEncoder.h"
#include "recording/overlay.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"

namespace modHook {
namespace {

using recorder::CallOr;

plat::WndProc g_previous;

plat::WndProc SubclassBarWindow(plat::WindowId hWnd) {
  return plat::SetWindowProc(hWnd, [](plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return BarWindowProc(w, m, wp, lp);
  });
}

void RestoreBarWindow(plat::WindowId hWnd) {
  if (g_previous) plat::SetWindowProc(hWnd, g_previous);
}

void StartOrStop() {
  if (HotKeyBusy) return;
  HotKeyBusy = true;
  if (modGlobal::IsRecording)
    MainBar().StopWinRecord();
  else
    MainBar().StartWinRecord();
  plat::Sleep(200);
  HotKeyBusy = false;
}

void LevelMessage(uintptr_t wParam) {
  modGlobal::LastAudioLevel = static_cast<int32_t>(wParam);
  if (modGlobal::HostMode == "PPT" || !modGlobal::IsRecording) return;
  recorder::frmMainBar* bar = recorder::TheBar();
  if (!bar) return;
  int level = static_cast<int>(wParam);
  modLevel::DrawLevelMeter(bar->WaveInVol, level);
  bar->TopmostCheckCounter = (bar->TopmostCheckCounter + 1) % 10;
  const auto& core = bindings::CoreLib();
  if (bar->y() >= 0 && bar->TopmostCheckCounter == 0 && CallOr(core.WhiteboardEnabled, 0) != 1 &&
      CallOr(core.CanvasEnabled, 0) != 1)
    bar->KeepOnTop();
}

}  // namespace

std::string SlideTitleOf(const plat::COPYDATASTRUCT& data) {
  if (!data.lpData || data.cbData < 2) return "";
  const size_t even = data.cbData & ~1u;
  return plat::Utf16LeBytesToUtf8(std::string_view(static_cast<const char*>(data.lpData), even));
}

void RecordSlideTitle(const std::string& title) {
  modGlobal::SlideTitleReceived = title.find("** after") == std::string::npos;
  const int32_t t = CallOr(bindings::CoreLib().AddKeyFrame, -1);
  if (t <= 0) return;
  CProjectFile& project = modGlobal::CurrentProject();
  project.set_duration(t);
  project.AddIndex(title, std::to_string(t), modGlobal::GetNowStr(), "", "", "", false, 0);
  // The marker after the item, so that a crash keeps it.
  modEncoder::SaveRecordingMarker();
}

int StartMessageHook(plat::WindowId hWnd) {
  HotKeyBusy = false;
  int mode = HookModeNormal;
  if (modGlobal::HostMode == "PPT") {
    mode = HookModePresentation;
    plat::Sleep(300);
  }
  const int r = CallOr(bindings::HookLib().InstallMessageHook, 0, hWnd, mode);
  if (r == 0) return 0;
  g_previous = SubclassBarWindow(hWnd);
  MessageHookInstalled = true;
  modGlobal::SlideTitleReceived = false;
  return r;
}

void StopMessageHook(plat::WindowId hWnd) {
  if (MessageHookInstalled) {
    CallOr(bindings::HookLib().UnInstallMessageHook, 0);
    RestoreBarWindow(hWnd);
  }
  g_previous = nullptr;
  MessageHookInstalled = false;
}

intptr_t BarWindowProc(plat::WindowId hWnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const bool recording = modGlobal::IsRecording;
  const auto& core = bindings::CoreLib();
  switch (message) {
    case EscapeKeyMessage:
      return 0;
    case PenLeftDownMessage:
      if (recording) CallOr(core.StartDraw, 0);
      return 0;
    case PenLeftUpMessage:
    case PenRightUpMessage:
      if (recording) CallOr(core.EndDraw, 0);
      return 0;
    case HotKeyF9Message:
      if (recording) MainBar().Cut();
      return 0;
    case HotKeyF10Message:
      if (recording) ToggleOverlay(true);
      return 0;
    case HotKeyF11Message:
      if (recording) ToggleOverlay(false);
      return 0;
    case HotKeyF12Message:
      StartOrStop();
      return 0;
    case AudioLevelMessage:
      LevelMessage(wParam);
      return 0;
    case plat::WM_COPYDATA:
      // A title without bytes carries nothing to record.
      if (recording && lParam) {
        const std::string title = SlideTitleOf(*reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam));
        const auto* data = reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam);
        if (data->cbData >= 2) RecordSlideTitle(title);
      }
      return 0;
    default:
      return g_previous ? plat::CallWindowProc(g_previous, hWnd, message, wParam, lParam)
                        : plat::DefWindowProc(hWnd, message, wParam, lParam);
  }
}

}  // namespace modHook
