#include "recording/modEncoder.h"

#include <sys/stat.h>

#include <QTimer>
#include <exception>

#include "appbase/capture_monitor.h"
#include "appbase/config.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/frmMsgBox.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/msg_box.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/level_meter.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"

namespace modEncoder {
namespace {

using recorder::CallOr;

constexpr const char* kConfigure = "configure";
constexpr const char* kDeviceLostText =
    "A recording device stopped working, so the recording was stopped. What was recorded is kept.";
constexpr int32_t kScreenTrimMs = 400;
constexpr int32_t kSlideTrimMs = 1200;
constexpr int kStatusPollMs = 3000;

QTimer* g_statusTimer = nullptr;
// A file failure was reported at some poll of this recording.
bool g_fileFailureSeen = false;

std::string Setting(const char* key, const char* def) { return plat::SettingsStore::Read(kConfigure, key, def); }

int32_t ToNumber(const std::string& s) {
  try {
    return static_cast<int32_t>(std::stod(s));
  } catch (...) {
    return 0;
  }
}

bool PresentationMode() { return modGlobal::HostMode == "PPT"; }
const char* HeartbeatSection() { return PresentationMode() ? "tokens\\PowerPoint" : "tokens\\Brivanta"; }

void ShowStatus(const std::string& text) {
  frmStatus& st = StatusForm();
  st.lStatus.SetCaption(text);
  st.Show(false);
  st.repaint();
}
void UnloadStatus() { StatusForm().Unload(); }

void MsgAudioErr() { ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgAudioErr"), ui::vbOKOnly, modLanguage::kProductName); }

// The empty placeholder is set aside while the devices start and comes back
// when they do not.
struct Placeholder {
  std::string aside;
  bool SetAside(const std::string& media) {
    aside = media + "._empty";
    if (std::rename(media.c_str(), aside.c_str()) != 0) {
      aside.clear();
      return false;
    }
    return true;
  }
  void Restore(const std::string& media) {
    if (aside.empty()) return;
    std::rename(aside.c_str(), media.c_str());
    aside.clear();
  }
  void Drop() {
    if (aside.empty()) return;
    modGlobal::RemoveFile(aside);
    aside.clear();
  }
};

bool StartSteps() {
  using namespace modGlobal;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  CProjectFile& project = CurrentProject();
  const std::string zqp = plat::PathJoin(ProjectFolder, "project.zqp");
  g_fileFailureSeen = false;
  EncoderStartReached = false;

  modDebug::DebugStep = "prepare";
  if (!PresentationMode()) {
    ShowStatus(modLanguage::GetLangText("frmCommon", "msgPrepareRecord"));
    ui::DoEvents();
  }
  if (CallOr(core.zqResetAVDevice, 0) == 0) {
    UnloadStatus();
    ui::MsgBox("ResetAVDevice Error!", ui::vbOKOnly, modLanguage::kProductName);
    return false;
  }
  modDebug::DebugStep = "devices";
  const int32_t devices = modConfig::SetupAVDevice(project.videoSize.empty());
  if (devices < 0) {
    UnloadStatus();
    MsgAudioErr();
    return false;
  }
  if (devices == 1 && plat::IsFile(zqp) && !project.videoSize.empty()) {
    project.videoSize.clear();
    project.VideoBitRate = "96";
    SaveProject();
  }

  // A media file that cannot be seen for a moment is not taken as gone:
  // only a missing file in a folder that is there, missing on a second
  // look too, drops the index.
  if (!plat::IsFile(MediaFile) && !project.IndexItem.empty() && plat::IsFolder(plat::FolderOf(MediaFile))) {
    plat::Sleep(100);
    if (!plat::IsFile(MediaFile) && !plat::IsFolder(MediaFile + "._tmp")) project.RemoveIndex(-99);
  }

  CallOr(bindings::HookLib().EnableHotKey, 1, ToNumber(Setting("chkEnableHotKey", "1")));
  ExistingDuration = plat::IsFile(MediaFile) ? std::max(0, CallOr(core.GetLength, 0, MediaFile.c_str())) : 0;

  modDebug::DebugStep = "placeholder";
  Placeholder placeholder;
  if (plat::IsFile(MediaFile) && CallOr(core.IsEmptyProject, 0, MediaFile.c_str()) == 1) {
    project.AudioBitRate = std::to_string(ToNumber(Setting("audioBitrate", "32")));
    project.Save("");
    placeholder.SetAside(MediaFile);
  }

  modDebug::DebugStep = "setup";
  CallOr(core.EncoderSetFilename, 0, MediaFile.c_str(), zqp.c_str(),
         plat::PathJoin(ProjectFolder, "inteIndex.txt").c_str());
  CallOr(core.SetCaptureArea, 0, CaptureLeft, CaptureTop, CaptureRight, CaptureBottom);
  CallOr(core.SetCaptureFrameRate, 0, FrameRateOf(Setting("frameRateLevel", "medium")));
  if (plat::WinVersion() < 62 && Setting("chkLayeredWin", "0") == "1" && Setting("AeroState", "0") == "0")
    CallOr(core.EncoderTransparent, 0);
  if (Setting("chkDunwick", "0") == "1" && plat::WinVersion() >= 60)
    CallOr(core.EnableDunwick, 0, CallOr(bindings::SystemSoundLib().CanRecordSystemAudio, 0) > 0 ? -1 : 0);
  else
    CallOr(core.EnableDunwick, 0, 0);

  modDebug::DebugStep = "open devices";
  CallOr(core.EncoderInitDevice, 0);
  if (CallOr(core.EncoderQueryDevice, DEVICE_NONE) == DEVICE_NONE) {
    UnloadStatus();
    MsgAudioErr();
    CallOr(core.EncoderCloseDevice, 0);
    placeholder.Restore(MediaFile);
    return false;
  }
  UnloadStatus();
  ui::DoEvents();
  plat::Sleep(200);
  if (PresentationMode() && !IsSlideShowViewReady()) {
    CallOr(core.EncoderCloseDevice, 0);
    RemoveFolder(MediaFile + "._tmp");
    placeholder.Restore(MediaFile);
    return false;
  }
  placeholder.Drop();

  if (HideBarWhileRecording) MainBar().HideMainBar();
  if (IndicatorWhileRecording && recorderForms::ShowToolbarIndicator)
    recorderForms::ShowToolbarIndicator(MainBar().x(), MainBar().width());

  modDebug::DebugStep = "start";
  EncoderStartReached = true;
  CallOr(core.EncoderStart, 0, 0);
  RecordStartTick = plat::GetTickCount();
  if (!g_statusTimer) {
    g_statusTimer = new QTimer();
    g_statusTimer->setInterval(kStatusPollMs);
    QObject::connect(g_statusTimer, &QTimer::timeout, [] { StatusTimerProc(); });
  }
  g_statusTimer->start();

  plat::SettingsStore::Write(HeartbeatSection(), "recording", "1");
  if (PresentationMode()) {
    plat::SettingsStore::Write(HeartbeatSection(), "touchtime", std::to_string(plat::GetTickCount31()));
    plat::SettingsStore::Write(HeartbeatSection(), "project", MediaFile);
  }
  SaveRecordingMarker();
  return true;
}

}  // namespace

int32_t FrameRateOf(const std::string& level) {
  if (level == "best") return 30;
  if (level == "high") return 20;
  if (level == "medium") return 10;
  if (level == "low") return 4;
  return 10;
}

std::string StateText(int32_t code) {
  switch (code) {
    case ENCODER_FILE_ERROR: return "write, create or open file error!";
    case ENCODER_SOUND_OVERFLOW: return "WAVE buffer overlow!";
    case ENCODER_CAMERA_OVERFLOW: return "VIDEO buffer overlow!";
    case ENCODER_SOUND_ENCODE: return "AUDIO buffer overlow!";
    case ENCODER_SCREEN_OVERFLOW: return "SCREEN buffer overlow!";
    case ENCODER_INIT_FAILED: return "MEMORY allocation error!";
    case ENCODER_FILE_NEAR_2GB: return modLanguage::GetLangText("frmMainBar", "msgMaxZqSizeOnRecording");
    case ENCODER_CURSOR_PICTURE: return "Get cursor icon error!";
    case ENCODER_SCREEN_CHANGED: return std::string(modLanguage::kProductName) + " does not have support for changing screen resolution";
    case ENCODER_DISK_FULL: return "there is not enough free disk space! (free disk space < 100MB)";
    case ENCODER_DEVICE_LOST: return modLanguage::GetLangText("frmMainBar", "msgDeviceLost", kDeviceLostText);
    default: return "";
  }
}

std::string MarkerFile() { return modGlobal::MediaFile + "._tmp/media.rec.tmp"; }

void RemoveRecordingMarker() {
  modGlobal::RemoveFile(MarkerFile());
  modGlobal::RemoveFolder(modGlobal::MediaFile + "._tmp");
}

bool SaveRecordingMarker() {
  CProjectFile& project = modGlobal::CurrentProject();
  const bool check = project.CheckIndexPos;
  project.CheckIndexPos = false;
  const bool ok = project.Save(MarkerFile());
  project.CheckIndexPos = check;
  return ok;
}

void ShowMessageIE(const std::string& text) {
  bool dontPrompt = false;
  int32_t buttons = 0, width = 0, height = 0;
  std::string title;
  modGlobal::MessageBoxOpen = true;
  modMsgBox::ShowMessageBox(text, dontPrompt, buttons, title, width, height, false, false, 1, "");
  modGlobal::MessageBoxOpen = modMsgBox::MsgBoxShowing;
}

bool StatusTimerRunning() { return g_statusTimer && g_statusTimer->isActive(); }

bool StartEncoder() {
  try {
    return StartSteps();
  } catch (const std::exception& e) {
    UnloadStatus();
    modDebug::ShowDebugMsg(e.what(), "StartEncoder()");
    return false;
  }
}

bool StopEncoder() {
  using namespace modGlobal;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  bool result = false;
  try {
    if (g_statusTimer) g_statusTimer->stop();
    CheckLowVolume(true, 50, 5);
    if (MessageBoxOpen && modMsgBox::MsgBoxShowing) MsgBoxForm().Unload();
    if (VolumeWarningOpen && recorderForms::UnloadVolMsg) recorderForms::UnloadVolMsg();
    CallOr(core.DeleteCanvas, 0);
    CallOr(core.DeleteWhiteboard, 0);
    ShowStatus(modLanguage::GetLangText("frmCommon", "msgEncoderStop"));
    ui::DoEvents();
    CallOr(core.EncoderStop, 0, PresentationMode() ? kSlideTrimMs : kScreenTrimMs);
    UnloadStatus();
    const int32_t state = CallOr(core.EncoderState, ENCODER_FILE_ERROR);
    if (state == ENCODER_FILE_ERROR) g_fileFailureSeen = true;
    if (g_fileFailureSeen) {
      ShowMessageIE("write file error!");
      result = false;
    } else {
      // The marker stays until the project data is in the media file
      // (RemoveRecordingMarker): a kill before that leaves a recording that
      // the next opening recovers instead of one it cannot open.
      result = true;
    }
    g_fileFailureSeen = false;
    plat::SettingsStore::Write(HeartbeatSection(), "recording", "0");
    if (PresentationMode()) {
      plat::SettingsStore::Write(HeartbeatSection(), "touchtime", "0");
      plat::SettingsStore::Write(HeartbeatSection(), "project", "");
    }
  } catch (const std::exception& e) {
    UnloadStatus();
    modDebug::ShowDebugMsg(e.what(), "StopEncoder()");
  }
  return result;
}

void StatusTimerProc() {
  // The stop below lets events run, another poll among them: a code is
  // acted on once.
  static bool acting = false;
  if (acting) return;
  struct Acting {
    Acting() { acting = true; }
    ~Acting() { acting = false; }
  } guard;
  const int32_t code = CallOr(bindings::CoreLib().EncoderState, ENCODER_NORMAL);
  if (code == ENCODER_FILE_ERROR) {
    g_fileFailureSeen = true;
    ShowMessageIE(StateText(code));
    MainBar().StopWinRecord();
  } else if (code > ENCODER_FILE_ERROR) {
    MainBar().StopWinRecord();
    const std::string text = StateText(code);
    if (!text.empty()) ShowMessageIE(text);
  }
}

bool LibraryRecording() { return CallOr(bindings::CoreLib().EncoderQueryDevice, DEVICE_SOUND) > DEVICE_NONE; }

void LibraryRecordingEnded() {
  StatusTimerProc();
  // Nothing reaches the file any more, whatever the state said.
  if (modGlobal::IsRecording) MainBar().StopWinRecord();
}

}  // namespace modEncoder
