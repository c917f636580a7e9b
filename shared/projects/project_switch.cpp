#include "shared/projects/project_switch.h"

#include <sys/stat.h>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_media.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/open_project.h"
#include "shared/projects/project_folders.h"

namespace modInit {
namespace {

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

SwitchResult SwitchToProject(const std::string& path, bool forceNew, bool reopenPrevious) {
  using modGlobal::MediaFile;
  using modGlobal::MediaFolder;
  using modGlobal::ProjectFolder;
  SwitchResult r;
  const std::string previousFolder = ProjectFolder, previousMedia = MediaFile, previousMediaFolder = MediaFolder;
  auto restore = [&] {
    ProjectFolder = previousFolder;
    MediaFile = previousMedia;
    MediaFolder = previousMediaFolder;
  };
  const std::string folder = modGlobal::NewWorkingFolder();
  if (folder.empty()) {
    r.error = "Cannot create a working folder in " + plat::TempFolder();
    return r;
  }
  MediaFile = path;
  MediaFolder = plat::FolderOf(path);
  ProjectFolder = folder;
  modGlobal::ProjectFileName = "project.zqp";
  r.wasNew = forceNew || !Exists(path);
  modGlobal::bNewProject = r.wasNew;
  modGlobal::InitGlobals();

  r.opened = OpenProject(r.wasNew);
  if (r.opened && r.wasNew) {
    auto generate = bindings::CoreLib().GenerateEmptyProject;
    r.opened = generate && generate(MediaFile.c_str()) == 0 && modGlobal::SaveProject();
    if (!r.opened) {
      modGlobal::RemoveFile(MediaFile);
      r.error = "Cannot write the project file " + MediaFile;
    }
  }
  if (r.opened) {
    modGlobal::UploadLoggedIn = false;
    plat::SettingsStore::Write("tokens\\Brivanta", "project", MediaFile);
    if (!previousFolder.empty() && previousFolder != ProjectFolder) modGlobal::RemoveFolder(previousFolder);
    return r;
  }
  modGlobal::RemoveFolder(folder);
  if (!reopenPrevious) {
    ProjectFolder.clear();
    return r;
  }
  restore();
  if (!ProjectFolder.empty() && plat::IsFolder(ProjectFolder)) OpenProject(false);
  return r;
}

}  // namespace modInit
