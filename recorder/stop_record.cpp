// Stopping a recording and saving the project.
#include <sys/stat.h>

#include <filesystem>

#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "recorder/frmMainBar.h"
#include "recording/area/frmRecRgn.h"
#include "recording/modEncoder.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"

namespace recorder {
namespace {

// Copies through a temporary name, so that an older copy is replaced whole.
bool CopyOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  const std::string tmp = to + ".part";
  std::filesystem::copy_file(from, tmp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  std::filesystem::rename(tmp, to, ec);
  return !ec;
}

}  // namespace

void frmMainBar::StopWinRecord() {
  using namespace modGlobal;
  if (!RecordStartDone || !IsRecording || IsStopping) return;
  IsStopping = true;
  tmrLowVolTest.SetEnabled(false);
  Timer_RecStatus.SetEnabled(false);
  lStatus.SetCaption(" Stopping ...");
  if (HideBarWhileRecording) {
    tmrCheckCursor.SetEnabled(false);
    tmrFadeIn.SetEnabled(false);
    tmrFadeOut.SetEnabled(false);
    move(frameGeometry().x(), HomeTopPx);  // its monitor's top edge
    repaint();
  }
  if (QAction* b = Toolbar1.Button("stop")) {
    b->setProperty("Key", QString("record"));
    b->setToolTip(QString::fromStdString(modLanguage::GetLangText(kSectionName, "record_tooltip")));
  }
  SetRecordImage(1);
  ShowLayout(false);
  if (QAction* b = RecordButton()) b->setEnabled(false);
  ui::DoEvents();

  // A failing step gives the bar back before its error is shown, so that
  // the next recording can start.
  std::string failure;
  bool ok = false;
  try {
    ok = modEncoder::StopEncoder();
    CallOr(bindings::CoreLib().SetVolumeMeter, 0, 0);
    StartLevelMeter(true);
    CProjectFile& project = CurrentProject();
    if (std::atoi(plat::SettingsStore::Read("configure", "chkEditTitle", "1").c_str()) == 1 && !SlideTitleReceived &&
        recorderForms::frmEditTitle) {
      recorderForms::frmEditTitle(session_);
      project.SetTitle(static_cast<int>(project.IndexItem.size()), EditedTitle);
    }
    SlideTitleReceived = false;
    project.set_duration(std::max(0, CallOr(bindings::CoreLib().GetLength, 0, MediaFile.c_str())));
    int32_t w = 0, h = 0;
    CallOr(bindings::CoreLib().GetFileHeaderDim, -1, MediaFile.c_str(), &w, &h);
    project.MaxScreenSize = std::to_string(w) + "x" + std::to_string(h);
    // After a write failure, already shown, the embed into the media file
    // is expected to fail too; the copy beside it keeps the project.
    const bool saved = SaveProject();
    if (!saved && ok) failure = "SaveProject";
    if (saved && ok) modEncoder::RemoveRecordingMarker();
    if (!ok && !CopyOver(ProjectFolder + "/project.zqp", MediaFile + ".zqp.tmp")) failure = "copy project.zqp";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (QAction* b = RecordButton()) b->setEnabled(true);
  SetToolbarStatus();
  IsRecording = false;
  IsStopping = false;
  if (CaptureMode != 0 && RegionFrameLoaded) RecRgnForm().LeaveRecMode();
  if (!failure.empty()) modEncoder::ShowMessageIE("StopWinRecord(): " + failure);
}

}  // namespace recorder
