// The bar's commands that hand the project to the editors and the
// previewer, and Help, About and Exit.
#include <sys/stat.h>

#include "appbase/capture_monitor.h"
#include "appbase/frmExecCmd.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "editor/open_project.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "plat/ui/dialogs.h"
#include "recorder/area/area_state.h"
#include "recorder/area/frmRecRgn.h"
#include "recorder/frmAbout.h"
#include "recorder/frmMainBar.h"
#include "recorder/hot_keys.h"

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

void frmMainBar::mnuPreview_Click() {
  const std::string page = plat::PathJoin(modGlobal::ProjectFolder, "index.html");
  const std::string previewer = plat::PathJoin(plat::ProgramFolder(), "zqPreviewer");
  if (plat::IsFile(previewer)) {
    plat::Process p;
    if (p.Start({previewer, page, modGlobal::MediaFile})) p.Detach();
    return;
  }
  // Without the previewer the desktop's browser opens the page.
  plat::ShellOpen(page);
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
