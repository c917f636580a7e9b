#include "audioeditor/program/basAdvMain.h"

#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_media.h"
#include "editor/frmNewProject.h"
#include "editor/open_project.h"
#include "editor/program/basMain.h"
#include "editor/project_folders.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace basAdvMain {
namespace {

void DropWorkingFolder() {
  if (!modGlobal::ProjectFolder.empty()) modGlobal::RemoveFolder(modGlobal::ProjectFolder);
  modGlobal::ProjectFolder.clear();
}

}  // namespace

bool Main() {
  ui::SetProgramTitle(kProgramTitle);
  modGlobal::ProjectFolder.clear();
  modGlobal::InitGlobals();
  const std::string& commandLine = modGlobal::CommandLine();
  if (!commandLine.empty()) {
    const std::optional<std::string> path = basMain::ProjectPathOf(commandLine);
    if (!path) return false;
    std::error_code ec;
    const fs::path full = fs::absolute(*path, ec);
    modGlobal::MediaFile = ec ? *path : full.lexically_normal().string();
    const size_t slash = modGlobal::MediaFile.rfind('/');
    modGlobal::MediaFolder = slash == 0 ? "/" : modGlobal::MediaFile.substr(0, slash);
    modGlobal::ProjectFolder = modGlobal::NewWorkingFolder();
    // The media check that follows decides; the opening's own failure has
    // been shown already.
    if (modGlobal::ProjectFolder.empty() || !modInit::OpenProject(false)) {
      DropWorkingFolder();
      return false;
    }
  } else {
    modGlobal::AppIdentity = "zqeditor";
    {
      frmNewProject start;
      start.Show(true);
    }
    if (modGlobal::ProjectFolder.empty()) return false;
  }
  if (!modGlobal::VerifyProjectMedia(modGlobal::MediaFile, false, false)) {
    DropWorkingFolder();
    return false;
  }
  return true;
}

}  // namespace basAdvMain
