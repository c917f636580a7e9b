#include "shared/projects/basMain.h"

#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_media.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/frmNewProject.h"
#include "shared/projects/open_project.h"
#include "shared/projects/project_folders.h"

namespace fs = std::filesystem;

namespace basMain {
namespace {

void DropWorkingFolder() {
  if (!modGlobal::ProjectFolder.empty()) modGlobal::RemoveFolder(modGlobal::ProjectFolder);
  modGlobal::ProjectFolder.clear();
}

}  // namespace

std::optional<std::string> ProjectPathOf(std::string_view commandLine) {
  std::string path(commandLine);
  modGlobal::ReplaceAll(path, "\"", "");
  // A bare name is a file of the current folder, as in any program run
  // from a shell.
  if (path.empty()) return std::nullopt;
  return path;
}

bool Main(const char* programTitle) {
  ui::SetProgramTitle(programTitle);
  modGlobal::ProjectFolder.clear();
  modGlobal::InitGlobals();
  const std::string& commandLine = modGlobal::CommandLine();
  if (!commandLine.empty()) {
    const std::optional<std::string> path = ProjectPathOf(commandLine);
    if (!path) return false;
    // The start screen's dialogs change the working directory: keep the
    // project's full path.
    std::error_code ec;
    const fs::path full = fs::absolute(*path, ec);
    modGlobal::MediaFile = ec ? *path : full.lexically_normal().string();
    const size_t slash = modGlobal::MediaFile.rfind('/');
    modGlobal::MediaFolder = slash == 0 ? "/" : modGlobal::MediaFile.substr(0, slash);
    modGlobal::ProjectFolder = modGlobal::NewWorkingFolder();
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

}  // namespace basMain
