// The bar's File menu: new, open, save under a new path, abstract; the save
// question asked before the bar closes or a project is replaced.
#include <unistd.h>

#include <filesystem>

#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_lock.h"
#include "appbase/recent_projects.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmAbstract.h"
#include "recorder/frmMainBar.h"
#include "recording/options/frmProjectPath.h"
#include "recording/project_checks.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"

namespace recorder {
namespace {

bool Exists(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

}  // namespace

bool frmMainBar::AskSave() {
  if (!modGlobal::bNewProject || IndexCount == 0) return true;
  switch (ui::MsgBox(modLanguage::GetLangText(kSectionName, "msgIsSave"), ui::vbYesNoCancel,
                     modLanguage::kProductName)) {
    case ui::vbYes:
      return SaveProjectAsWithDialog();
    case ui::vbNo:
      return true;
    default:
      return false;
  }
}

bool frmMainBar::SelectSaveAsPath(std::string& path) { return recorder::SelectSaveAsPath(modGlobal::MediaFile, path); }

bool frmMainBar::SaveProjectAsWithDialog() {
  std::string path;
  if (!SelectSaveAsPath(path)) return false;
  if (Exists(path) && ui::MsgBox(modLanguage::GetLangText(kSectionName, "msgSaveAsOverwrite"), ui::vbOKCancel,
                                 modLanguage::kProductName) == ui::vbCancel)
    return false;
  return SaveProjectAs(path);
}

bool frmMainBar::SaveProjectAs(const std::string& NewPath) {
  using namespace modGlobal;
  // A file that may not be replaced stops the save, as its deletion would;
  // one that may is replaced whole by the copy, never deleted first.
  if (Exists(NewPath) && ::access(NewPath.c_str(), W_OK) != 0) {
    Tell("Save Project As: " + NewPath + " cannot be replaced.");
    return false;
  }
  const std::string old = MediaFile;
  // Not over a project another program has open; the lock goes with the project.
  if (!modProjectLock::TakeOrSay(NewPath)) return false;
  StatusForm().lStatus.SetCaption(modLanguage::GetLangText("frmStatus", "lStatus"));
  StatusForm().Show(false);
  ui::DoEvents();
  if (!CopyFileTo(old, NewPath)) {
    modProjectLock::Take(old);
    StatusForm().Unload();
    Tell("Save Project As: " + old + " could not be copied to " + NewPath + ".");
    return false;
  }
  // An empty project moves; one with recordings keeps its first file.
  if (IndexCount == 0)
    RemoveFile(old);
  else
    SavedFromFile = old;
  MediaFile = NewPath;
  MediaFolder = plat::FolderOf(NewPath);
  bNewProject = false;
  SetToolbarStatus();
  plat::SettingsStore::Write("tokens\\Brivanta", "project", MediaFile);
  modEncoder::AddRecentProject(MediaFile);
  StatusForm().Unload();
  return true;
}

void frmMainBar::mnuNewProject_Click() {
  // The open project is the target of the running recording.
  if (modGlobal::IsRecording) return;
  {
    frmNewProject start;
    start.NewProject();
  }
  SetToolbarStatus();
  UpdateDeviceButtons();
  modEncoder::SaveEncodedSetting("configure", "LastOpenedProject", modGlobal::MediaFile);
}

void frmMainBar::mnuOpenProject_Click() {
  if (modGlobal::IsRecording) return;
  {
    frmNewProject start;
    start.Show(true);
  }
  SetToolbarStatus();
  UpdateDeviceButtons();
  modEncoder::SaveEncodedSetting("configure", "LastOpenedProject", modGlobal::MediaFile);
}

void frmMainBar::mnuSaveAs_Click() {
  if (IndexCount != 0) {
    SaveProjectAsWithDialog();
    return;
  }
  frmProjectPath dialog(modGlobal::MediaFile);
  dialog.SelectSaveAs = [this](std::string& path) { return SelectSaveAsPath(path); };
  dialog.Show(true);
  if (dialog.DialogResult != 1) return;
  // The dialog asked before it offered an existing file.
  if (!dialog.NewProjectPath.empty()) SaveProjectAs(dialog.NewProjectPath);
  if (!dialog.NewDefaultProjectFolder.empty()) modGlobal::SaveDefaultProjectPath(dialog.NewDefaultProjectFolder);
}

void frmMainBar::mnuAbstract_Click() {
  frmAbstract dialog(session_);
  dialog.Show(true);
}

}  // namespace recorder
