// Starting a recording from the bar.
#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "appbase/time_text.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recording/area/frmRecRgn.h"
#include "recording/level_meter.h"
#include "recording/modEncoder.h"
#include "recording/project_checks.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"

#include <sys/stat.h>

namespace recorder {
namespace {

std::string Setting(const char* key, const char* def) { return plat::SettingsStore::Read("configure", key, def); }

bool NoRecordingYet() {
  struct stat st {};
  if (::stat(modGlobal::MediaFile.c_str(), &st) != 0) return true;
  return CallOr(bindings::CoreLib().IsEmptyProject, 1, modGlobal::MediaFile.c_str()) != 0;
}

void LeaveRecModeIfFramed() {
  if (modGlobal::CaptureMode != 0 && modGlobal::RegionFrameLoaded) RecRgnForm().LeaveRecMode();
}

}  // namespace

void frmMainBar::StartWinRecord() {
  using namespace modGlobal;
  if (IsRecording) return;
  if (!CheckProjectDrive(MediaFolder)) return;
  if (!CheckMediaSizeLimit(0)) return;
  if (IsEditorRunning()) return;
  SetRecordImage(2);
  auto abandon = [this] { SetRecordImage(1); };

  if (Setting("chkSetVolBefRec", "1") == "1" && NoRecordingYet() && recorderForms::frmVolSetting) {
    VolumeDialogResult = 2;
    recorderForms::frmVolSetting();
    if (VolumeDialogResult == 2) return abandon();
  }
  IsRecording = true;
  IsStopping = false;
  RecordStartDone = false;
  if (CaptureMode != 0 && RegionFrameLoaded) RecRgnForm().EnterRecMode();
  HideBarWhileRecording = Setting("chkHideTool", "0") == "1";
  IndicatorWhileRecording = Setting("chkShowToolBarIndicator", "0") == "1";
  if (Setting("chkLayeredWin", "0") == "1" && !HideBarWhileRecording &&
      ui::MsgBox(modLanguage::GetLangText(kSectionName, "msgHideTool"), ui::vbYesNo, modLanguage::kProductName) ==
          ui::vbYes) {
    plat::SettingsStore::Write("configure", "chkHideTool", "1");
    HideBarWhileRecording = true;
  }
  if (!LoadMaskForms(0, 0, session_)) {
    IsRecording = false;
    LeaveRecModeIfFramed();
    return abandon();
  }
  lStatus.SetCaption(" Preparing ...");
  if (QAction* b = RecordButton()) b->setEnabled(false);
  ui::DoEvents();
  StopLevelMeter();

  // Each recording watches its own first seconds.
  LastAudioLevel = 0;
  modEncoder::CheckLowVolume(true, 50, 5);
  if (!modEncoder::StartEncoder()) {
    IsRecording = false;
    LeaveRecModeIfFramed();
    CallOr(bindings::CoreLib().SetVolumeMeter, 0, 0);
    StartLevelMeter(true);
    if (QAction* b = RecordButton()) b->setEnabled(true);
    SetRecordImage(1);
    SetToolbarStatus();
    return;
  }
  CallOr(bindings::CoreLib().SetVolumeMeter, 0, static_cast<int32_t>(hWnd()));
  if (std::atoi(Setting("chkLowVolDetect", "1").c_str()) == 1) tmrLowVolTest.SetEnabled(true);
  ++IndexCounter;
  CurrentProject().AddIndex("index " + std::to_string(IndexCounter), std::to_string(ExistingDuration), GetNowStr(),
                            "", "", "", false, 0);
  modEncoder::SaveRecordingMarker();
  Timer_RecStatus.SetEnabled(true);

  if (QAction* b = RecordButton()) {
    b->setEnabled(true);
    b->setProperty("Key", QString("stop"));
    b->setToolTip(QString::fromStdString(modLanguage::GetLangText(kSectionName, "stop_tooltip")));
  }
  ShowLayout(true);
  RecordStartDone = true;
}

}  // namespace recorder
