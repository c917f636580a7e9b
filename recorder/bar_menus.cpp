// The bar's commands that hand the project to the editors and the
// previewer, and Help, About and Exit.
#include <sys/stat.h>

#include <QTimer>

#include <memory>

#include "appbase/capture_monitor.h"
#include "appbase/common_text.h"
#include "appbase/frmExecCmd.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recorder/hot_keys.h"
#include "recording/area/area_state.h"
#include "recording/area/frmRecRgn.h"
#include "recording/frmAbout.h"
#include "shared/projects/open_project.h"

namespace recorder {
void frmMainBar::RunEditor(const char* program) {
  if (modGlobal::FramedArea()) RecRgnForm().Hide();
  Hide();
  HotKeysOff();
  {
    // The media path is the editor's one argument, blanks and all; a missing
    // program is reported by the run window, and the rest runs as after a run.
    frmExecCmd exec;
    exec.InitCmdArgs(plat::PathJoin(plat::ProgramFolder(), program), {modGlobal::MediaFile});
    exec.Show(true);
  }
  modInit::OpenProject(false);
  HotKeysFromSetting();
  Show(false);
  repaint();
  if (modGlobal::FramedArea()) RecRgnForm().Show(false);
  SetToolbarStatus();
  UpdateDeviceButtons();
}

void frmMainBar::mnuEdit_Click() { RunEditor("zqeditor"); }

void frmMainBar::mnuAdvEdit_Click() { RunEditor("zqAdvEditor"); }

namespace {

// The previewer ends at once with a failure when it cannot serve the page
// or no browser can be started; later it serves until the page has gone.
constexpr int kPreviewStartPollMs = 200;
constexpr int kPreviewStartWatchMs = 15000;

void PageNotOpened(const std::string& page) {
  std::string text = modLanguage::GetLangText("frmMainBar", "msgPreviewNotOpened",
                                              "The page could not be opened in a browser.\nThe page is at %s");
  modGlobal::ReplaceAll(text, "%s", page);
  ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, modLanguage::kProductName);
}

// Watches a started previewer for its early failure, then lets it run on.
void WatchPreviewer(QWidget* bar, std::shared_ptr<plat::Process> previewer, const std::string& page) {
  auto* timer = new QTimer(bar);
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, bar, [=] {
    *waited += kPreviewStartPollMs;
    if (previewer->IsRunning() && *waited < kPreviewStartWatchMs) return;
    timer->stop();
    timer->deleteLater();
    if (previewer->IsRunning()) {
      previewer->Detach();
      return;
    }
    if (previewer->ExitCode() != 0) PageNotOpened(page);
  });
  timer->start(kPreviewStartPollMs);
}

}  // namespace

void frmMainBar::mnuPreview_Click() {
  const std::string page = plat::PathJoin(modGlobal::ProjectFolder, "index.html");
  const std::string previewer = plat::PathJoin(plat::ProgramFolder(), "zqPreviewer");
  if (plat::IsFile(previewer)) {
    auto p = std::make_shared<plat::Process>();
    if (p->Start({previewer, page, modGlobal::MediaFile}))
      WatchPreviewer(this, p, page);
    else
      PageNotOpened(page);
    return;
  }
  // Without the previewer the desktop's browser opens the page.
  if (!plat::ShellOpen(page, true)) PageNotOpened(page);
}

void frmMainBar::mnuHelp_Click() {
  std::string error;
  if (!plat::ShellOpen(plat::PathJoin(plat::ProgramFolder(), "help/index.html"), false, &error))
    ui::MsgBox(error, ui::vbOKOnly, modLanguage::kProductName);
}

void frmMainBar::mnuAbout_Click() {
  HotKeysOff();
  {
    frmAbout about;
    about.Show(true);
  }
  HotKeysFromSetting();
}

void frmMainBar::mnuExit_Click() { Unload(); }

}  // namespace recorder
