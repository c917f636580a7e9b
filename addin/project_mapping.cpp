#include "addin/project_mapping.h"

#include <filesystem>

#include "addin/dsrImagePowerPoint.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/project_backups.h"

namespace addin {

namespace fs = std::filesystem;

namespace {

bool IsFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool IsFolder(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

bool MapPresentationProject(office::Application& app,
                            const std::function<void(const std::string&, const std::vector<std::string>&)>& run) {
  using namespace modGlobal;
  if (HostMode != "PPT") return false;
  const std::string presentation = app.FullName();
  if (presentation.empty() || !IsFile(presentation)) {
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "savePpt"), ui::vbOKOnly);
    ProjectFolder.clear();
    return false;
  }
  const std::string project = ProjectKey(presentation);
  // The older editions' project folder: the same base with ".zqp".
  const std::string older = project.substr(0, project.size() - 4) + ".zqp";
  if (!IsFile(project) && IsFolder(older) && IsFile(older + "/project.zqp") && IsFile(older + "/media.zq")) {
    if (ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgNeedToUpgrade"), ui::vbYesNo, "Version Incompatible") !=
        ui::vbYes)
      return false;
    if (!UnlockOldProjectMedia(older)) return false;
    run("zqFmtCvt", {older, project});
    if (!IsFile(project)) return false;
  }
  MediaFile = project;
  MediaFolder = plat::FolderOf(project);
  std::string folder = "_zqproj_";
  if (!MakeTempFolder(folder)) return false;
  ProjectFolder = folder;
  modInit::RestoreBackup();
  return true;
}

}  // namespace addin
