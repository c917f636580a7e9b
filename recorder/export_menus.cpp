// The bar's export, publishing and upload commands: each checks what its
// dialog needs, then runs the dialog in this process with the bar moved
// above the screen, a taskbar button of its own and the hot keys off.
#include <filesystem>
#include <functional>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "export/frmCompress.h"
#include "export/frmExportMp4.h"
#include "export/frmExportQuorvel7.h"
#include "export/frmMp3.h"
#include "export/frmPublish.h"
#include "export/frmSplit.h"
#include "export/frmWMV.h"
#include "export/modPublish.h"
#include "export/mp4_size_estimate.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recorder/hot_keys.h"
#include "recording/area/area_state.h"
#include "recording/area/frmRecRgn.h"
#include "recording/recorder_core.h"
#include "upload/frmUpload.h"
#include "upload/frmYtUpload.h"
#include "upload/upload_checks.h"

namespace recorder {
namespace {

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

template <class F>
std::function<void()> Modal(const appbase::ProjectSession& session) {
  return [session] {
    F form(session);
    form.Show(true);
  };
}

// Uploads refuse a project on a network share before anything else.
bool RefusedOnNetwork(const appbase::ProjectSession& session) { return upload::RefusedOnNetwork(session.Folder()); }

int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

}  // namespace

void frmMainBar::MoveAboveScreen() {
  move(frameGeometry().x(), -frameGeometry().height());
  if (modGlobal::FramedArea()) RecRgnForm().Hide();
}

void frmMainBar::ShowTaskbarButtonAboveScreen() {
  ShowTaskbarButton();
  // Shown again as a window of another kind, the bar may get another frame
  // and another place from the window manager.
  ui::DoEvents();
  move(frameGeometry().x(), -frameGeometry().height());
}

void frmMainBar::MoveBackOnScreen() {
  if (modGlobal::FramedArea()) {
    RecRgnForm().Show(false);
    RecRgnForm().repaint();
  }
  move(frameGeometry().x(), HomeTopPx);
  repaint();
}

void frmMainBar::RunOffScreen(const std::function<void()>& dialog) {
  HotKeysOff();
  MoveAboveScreen();
  ShowTaskbarButtonAboveScreen();
  dialog();
  HideTaskbarButton();
  MoveBackOnScreen();
  HotKeysFromSetting();
}

void frmMainBar::mnuUpload_Click() {
  if (RefusedOnNetwork(session_)) return;
  StopLevelMeter();
  RunOffScreen(Modal<frmUpload>(session_));
  StartLevelMeter(true);
}

void frmMainBar::mnuCompress_Click() { mnuCompress_Click(Modal<frmCompress>(session_)); }

void frmMainBar::mnuWMV_Click() { RunOffScreen(Modal<frmWMV>(session_)); }

void frmMainBar::mnuAudio_Click() { RunOffScreen(Modal<frmMp3>(session_)); }

void frmMainBar::mnuQuorvel7_Click() { RunOffScreen(Modal<frmExportQuorvel7>(session_)); }

void frmMainBar::mnuScorm_Click() {
  modPublish::PublishKind = "Scorm";
  RunOffScreen(Modal<frmPublish>(session_));
}

void frmMainBar::mnuZip_Click() {
  modPublish::PublishKind = "Zip";
  RunOffScreen(Modal<frmPublish>(session_));
}

void frmMainBar::mnuSplit_Click() { RunOffScreen(Modal<frmSplit>(session_)); }

void frmMainBar::mnuYtUpload_Click() { mnuYtUpload_Click(Modal<frmYtUpload>(session_)); }

void frmMainBar::mnuCompress_Click(const std::function<void()>& dialog) {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const int32_t level = api.GetOptimizeLevel ? api.GetOptimizeLevel(session_.MediaFile().c_str()) : -1;
  // Already compressed, or a file that cannot be read: nothing to do.
  if (level != 0) {
    Tell(modLanguage::GetLangText("frmCompress", "msgCompressed", ""));
    return;
  }
  RunOffScreen(dialog);
}

void frmMainBar::mnuMP4_Click() {
  HotKeysOff();
  if (!AskSave()) {
    HotKeysFromSetting();
    return;
  }
  MoveAboveScreen();
  const std::string& media = session_.MediaFile();
  int32_t width = 0, height = 0;
  CallOr(bindings::CoreLib().GetFileHeaderDim, 0, media.c_str(), &width, &height);
  const zqexport::Mp4SizeEstimate e = zqexport::EstimateMp4Size(CallOr(bindings::CoreLib().GetLength, 0, media.c_str()),
                                                                width, height, FileBytes(media));
  if (e.tooBig) {
    Tell(modLanguage::GetLangText("frmExportMp4", "msgMp4TooBig", ""));
  } else {
    StopLevelMeter();
    ShowTaskbarButtonAboveScreen();
    Modal<frmExportMp4>(session_)();
    HideTaskbarButton();
    StartLevelMeter(true);
  }
  MoveBackOnScreen();
  HotKeysFromSetting();
}

void frmMainBar::mnuYtUpload_Click(const std::function<void()>& dialog) {
  if (RefusedOnNetwork(session_)) return;
  const std::string& media = session_.MediaFile();
  if (!plat::IsFile(media) || CallOr(bindings::CoreLib().IsEmptyProject, -1, media.c_str()) != 0) {
    Tell("Cannot find project file!");
    return;
  }
  if (!upload::LongRecordingAccepted(CallOr(bindings::CoreLib().GetLength, 0, media.c_str()))) return;
  StopLevelMeter();
  RunOffScreen(dialog);
  StartLevelMeter(true);
}

}  // namespace recorder
