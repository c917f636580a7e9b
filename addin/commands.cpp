// The command procedures and the steps they share: the guards, the
// presentation's project mapped and opened into a working folder, the work,
// and the working folder removed on every way out.
#include <filesystem>

#include "addin/dsrImagePowerPoint.h"
#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_lock.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace addin {

using modGlobal::MediaFile;
using modGlobal::ProjectFolder;

// Which of the common steps a command runs.
struct dsrImagePowerPoint::Steps {
  bool busyGuard = true;
  // 0: the media check; 1: no check, a new project when the media file is
  // missing; 2: the same, also for an empty or unreadable one.
  int newProjectWhen = 0;
};

namespace {

constexpr uint32_t kClickSettleMs = 500;

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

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
