// The command procedures and the steps they share: the guards, the
// presentation's project mapped and opened into a working folder, the work,
// and the working folder removed on every way out.
#include <filesystem>

#include "addin/dsrImagePowerPoint.h"
#include "addin/publish_checks.h"
#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_lock.h"
#include "export/mp4_size_estimate.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "upload/upload_checks.h"

namespace addin {

using modGlobal::MediaFile;
using modGlobal::ProjectFolder;

// Which of the common steps a command runs.
struct dsrImagePowerPoint::Steps {
  bool busyGuard = true;
  // 0: the media check; 1: no check, a new project when the media file is
  // missing; 2: the same, also for an empty or unreadable one.
  int newProjectWhen = 0;
  // A project on a network share is refused: 1 before the media check, 2
  // after it.
  int refuseNetwork = 0;
};

namespace {

constexpr uint32_t kClickSettleMs = 500;

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly); }

}  // namespace

void dsrImagePowerPoint::DeleteProjectFolder() {
  // The project is closed with its working folder.
  modProjectLock::Release();
  if (ProjectFolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(ProjectFolder, ec);
}

void dsrImagePowerPoint::CleanUp(bool busy) {
  DeleteProjectFolder();
  if (busy) CommandBusy = false;
}

bool dsrImagePowerPoint::Prepare(const Steps& steps) {
  // A recording's media file is never worked on while it is written.
  if (PptRecording) return false;
  if (steps.busyGuard) {
    if (CommandBusy) return false;
    CommandBusy = true;
  }
  bool mapped = false;
  try {
    mapped = s_.MapPresentationProject && s_.MapPresentationProject();
  } catch (const office::Error&) {
    mapped = false;
  }
  if (!mapped) {
    if (steps.busyGuard) CommandBusy = false;
    return false;
  }
  auto refusedOnNetwork = [&](int when) {
    if (steps.refuseNetwork != when || !upload::RefusedOnNetwork(MediaFile)) return false;
    DeleteProjectFolder();
    if (steps.busyGuard) CommandBusy = false;
    return true;
  };
  if (refusedOnNetwork(1)) return false;
  const bool exists = Exists(MediaFile);
  const int32_t empty = s_.IsEmptyProject ? s_.IsEmptyProject(MediaFile) : -1;
  bool bNew = false;
  if (steps.newProjectWhen == 0) {
    if (!exists || empty != 0) {
      DeleteProjectFolder();
      ui::MsgBox(modLanguage::GetLangText("frmPPT", "msgNoMedia"), ui::vbOKOnly);
      if (steps.busyGuard) CommandBusy = false;
      return false;
    }
  } else {
    bNew = !exists || (steps.newProjectWhen == 2 && empty != 0);
  }
  if (refusedOnNetwork(2)) return false;
  if (!s_.OpenProject || !s_.OpenProject(bNew)) {
    // The working copy is removed on this road too: nothing of it is used.
    DeleteProjectFolder();
    if (steps.busyGuard) CommandBusy = false;
    return false;
  }
  return true;
}

void dsrImagePowerPoint::EditProject() {
  if (!Prepare({})) return;
  s_.RunAndWait("zqeditor", {MediaFile});
  CleanUp(true);
}

void dsrImagePowerPoint::AdvEditProject() {
  Steps steps;
  steps.busyGuard = false;
  if (!Prepare(steps)) return;
  s_.RunAndWait("zqAdvEditor", {MediaFile});
  CleanUp(false);
}

void dsrImagePowerPoint::OpenConfigure() {
  Steps steps;
  steps.newProjectWhen = 1;
  if (!Prepare(steps)) return;
  s_.ShowDialog("frmConfig");
  CleanUp(true);
}

void dsrImagePowerPoint::OpenDeviceSettings() {
  Steps steps;
  steps.busyGuard = false;
  steps.newProjectWhen = 2;
  if (!Prepare(steps)) return;
  s_.ShowDialog("frmDevice");
  CleanUp(false);
}

void dsrImagePowerPoint::CompressProject() {
  if (!Prepare({})) return;
  try {
    const int32_t level = s_.GetOptimizeLevel ? s_.GetOptimizeLevel(MediaFile) : -1;
    // Already compressed, or a file that cannot be read: nothing to do.
    if (level == 0)
      s_.ShowDialog("frmCompress");
    else
      Tell(modLanguage::GetLangText("frmCompress", "msgCompressed"));
  } catch (const std::exception&) {
    CommandBusy = false;
    return;
  }
  CleanUp(true);
}

void dsrImagePowerPoint::UploadProject() {
  Steps steps;
  steps.refuseNetwork = 1;
  if (!Prepare(steps)) return;
  try {
    if (s_.WriteAbstract) s_.WriteAbstract();
    s_.ShowDialog("frmUpload");
  } catch (const std::exception& e) {
    CommandBusy = false;
    ui::MsgBox(e.what(), ui::vbOKOnly, "Export");
    return;
  }
  CleanUp(true);
}

void dsrImagePowerPoint::PreviewProject() {
  Steps steps;
  steps.busyGuard = false;
  if (!Prepare(steps)) return;
  if (s_.WriteAbstract) s_.WriteAbstract();
  if (!s_.ProgramInstalled || !s_.ProgramInstalled("zqPreviewer")) {
    DeleteProjectFolder();
    Tell("Preview failed! Cannot find \"zqPreviewer\"!");
    return;
  }
  // The working folder stays: the previewer reads the player page from it.
  if (s_.StartProgram) s_.StartProgram("zqPreviewer", {plat::PathJoin(ProjectFolder, "index.html"), MediaFile});
}

void dsrImagePowerPoint::UploadToYouTube() {
  Steps steps;
  steps.busyGuard = false;
  steps.refuseNetwork = 2;
  if (!Prepare(steps)) return;
  if (!upload::LongRecordingAccepted(s_.GetLength ? s_.GetLength(MediaFile) : 0)) {
    DeleteProjectFolder();
    return;
  }
  s_.ShowDialog("frmYtUpload");
  CleanUp(false);
}

bool dsrImagePowerPoint::FlashEntriesFit() {
  const int tooLong = FirstEntryTooLongForFlash(modGlobal::CurrentProject());
  if (tooLong == 0) return true;
  DeleteProjectFolder();
  Tell("index " + std::to_string(tooLong) + " is too long to convert!");
  return false;
}

bool dsrImagePowerPoint::Mp4Fits() {
  const auto [width, height] = s_.PictureSize ? s_.PictureSize(MediaFile) : std::pair<int32_t, int32_t>{0, 0};
  const zqexport::Mp4SizeEstimate e =
      zqexport::EstimateMp4Size(s_.GetLength ? s_.GetLength(MediaFile) : 0, width, height, FileBytes(MediaFile));
  if (!e.tooBig) return true;
  Tell(modLanguage::GetLangText("frmExportMp4", "msgMp4TooBig"));
  DeleteProjectFolder();
  return false;
}

void dsrImagePowerPoint::Publish(const char* form, bool (dsrImagePowerPoint::*allowed)()) {
  Steps steps;
  steps.busyGuard = false;
  if (!Prepare(steps)) return;
  try {
    if (allowed && !(this->*allowed)()) return;
    s_.ShowDialog(form);
  } catch (const std::exception& e) {
    // The working folder stays for a look at what went wrong.
    Tell(e.what());
    return;
  }
  DeleteProjectFolder();
}

void dsrImagePowerPoint::PublishToFlash() { Publish("frmSWF", &dsrImagePowerPoint::FlashEntriesFit); }
void dsrImagePowerPoint::PublishToMp4() { Publish("frmExportMp4", &dsrImagePowerPoint::Mp4Fits); }
void dsrImagePowerPoint::PublishToWmv() { Publish("frmWMV", nullptr); }
void dsrImagePowerPoint::PublishToMp3() { Publish("frmMp3", nullptr); }
void dsrImagePowerPoint::PublishToQuorvel7() { Publish("frmExportQuorvel7", nullptr); }

void dsrImagePowerPoint::ShowHelp() {
  if (PptRecording) return;
  if (s_.OpenPage) s_.OpenPage(plat::PathJoin(plat::ProgramFolder(), "help/index.html"));
}

void dsrImagePowerPoint::ChangeResolution() {
  if (PptRecording) return;
  modGlobal::GetMonitorResolutions(modGlobal::CaptureMonitor);
  s_.ShowDialog("frmChangeRes");
}

void dsrImagePowerPoint::ShowAbout() {
  if (PptRecording) return;
  s_.ShowDialog("frmAbout");
}

void dsrImagePowerPoint::RecordShow() {
  if (PptRecording || !PptApplication) return;
  office::Application& app = *PptApplication;
  try {
    const std::vector<int> slides = app.SelectedSlides();
    if (slides.size() != 1) {
      if (slides.size() > 1) PptRecording = false;
      ui::MsgBox(modLanguage::GetLangText("frmPPT", "msgNoSlide"), ui::vbOKOnly);
      return;
    }
    // Nothing asked under the full-screen show could be seen there.
    if (s_.BeforeShow && !s_.BeforeShow()) return;
    modDebug::DebugStep = "Show volume setting before recording";
    // The project of the presentation to be recorded, whatever an earlier
    // command left in MediaFile.
    const std::string media = ProjectKey(app.FullName());
    const bool hasMedia = Exists(media) && s_.IsEmptyProject && s_.IsEmptyProject(media) == 0;
    if (plat::SettingsStore::Read("configure", "chkSetVolBefRec", "1") == "1" && !hasMedia) {
      if (!s_.ShowDialog("frmVolSetting")) return;
    }
    modDebug::DebugStep = "Get initial slideIndex";
    StartSlideIndex = slides.front();
    modDebug::DebugStep = "Start PowerPoint";
    if (s_.Curtain) s_.Curtain(true);
    RecordRequested = true;
    RecordAborted = false;
    SavedBeforeShow = app.Saved();
    // The click on the host's toolbar is over before its show opens (a
    // show opened while the button still tracks the mouse gets no keys).
    ui::DoEvents();
    plat::Sleep(kClickSettleMs);
    app.RunSlideShow(StartSlideIndex);
    // A refusal that came while the show started ends it.
    if (RecordAborted && app.SlideShowRunning()) app.ExitSlideShow();
  } catch (const office::Error& e) {
    PptRecording = false;
    // No show of this command is recorded after its failure.
    RecordRequested = false;
    if (s_.Curtain) s_.Curtain(false);
    if (*e.what()) ui::MsgBox(e.what(), ui::vbOKOnly, "Record");
  }
}

}  // namespace addin
