#include "appbase/project_session.h"

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "plat/base/paths.h"

namespace appbase {

ProjectSession::ProjectSession(const std::string& folder, const std::string& mediaFile, const std::string& mediaFolder,
                               const std::string& projectFileName, CProjectFile& project)
    : folder_(&folder),
      mediaFile_(&mediaFile),
      mediaFolder_(&mediaFolder),
      projectFileName_(&projectFileName),
      project_(&project) {}

ProjectSession ProjectSession::Program() {
  return ProjectSession(modGlobal::ProjectFolder, modGlobal::MediaFile, modGlobal::MediaFolder,
                        modGlobal::ProjectFileName, modGlobal::CurrentProject());
}

std::string ProjectSession::ProjectFilePath() const { return plat::PathJoin(Folder(), ProjectFileName()); }

}  // namespace appbase
