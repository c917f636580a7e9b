#include "appbase/leftovers.h"

#include <set>
#include <string>

#include "appbase/project_helpers.h"
#include "appbase/recent_projects.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"

namespace modGlobal {

void RemoveKilledLeftovers() {
  plat::RemoveOrphanedFolders();
  std::set<std::string> folders = {GetDefaultProjectPath()};
  modEncoder::LoadRecentProjects();
  for (const std::string& project : modEncoder::RecentPaths) folders.insert(plat::FolderOf(project));
  for (const std::string& folder : folders)
    if (!folder.empty()) plat::RemoveAbandonedSaves(folder);
}

}  // namespace modGlobal
