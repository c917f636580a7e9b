#include "shared/projects/project_backups.h"

#include <sys/stat.h>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace modInit {
namespace {

std::string WorkingFile(const char* name) { return plat::PathJoin(modGlobal::ProjectFolder, name); }

// The set whose media backup exists, beside the media file first.
bool FindBackups(BackupFiles& found) {
  for (const BackupFiles& b : {BesideMediaBackups(), WorkingFolderBackups()}) {
    if (plat::IsFile(b.media)) {
      found = b;
      return true;
    }
  }
  return false;
}

// Puts the backups back; a project file without its own backup is taken
// again from the restored media file, so that both belong together.
void Restore(const BackupFiles& b) {
  using modGlobal::MediaFile;
  if (!modGlobal::MoveFileTo(b.media, MediaFile, true)) return;
  const std::string zqp = WorkingFile("project.zqp");
  if (plat::IsFile(b.project)) {
    modGlobal::MoveFileTo(b.project, zqp, true);
    return;
  }
  if (auto extract = bindings::CoreLib().GetExtendDataFromProject)
    extract(MediaFile.c_str(), zqp.c_str(), WorkingFile("cursor.gif").c_str(), WorkingFile("photo.gif").c_str(),
            WorkingFile("inteIndex.txt").c_str());
}

}  // namespace

BackupFiles BesideMediaBackups() { return {modGlobal::MediaFile + ".__", modGlobal::MediaFile + ".zqp.__"}; }

BackupFiles WorkingFolderBackups() { return {WorkingFile("media.zq.__"), WorkingFile("project.zqp.__")}; }

std::string MoveMarkerFile() { return modGlobal::MediaFile + ".move"; }

void RestoreBackup() {
  using modGlobal::MediaFile;
  BackupFiles b;
  const std::string marker = MoveMarkerFile();
  if (plat::IsFile(marker)) {
    ui::MsgBox("Move file error during import!", ui::vbOKOnly, "InitProject");
    if (FindBackups(b) && !plat::IsFile(MediaFile)) Restore(b);
    modGlobal::RemoveFile(marker);
  }
  if (FindBackups(b) && plat::IsFile(MediaFile)) {
    ui::MsgBox(modLanguage::GetLangText("frmEditor", "msgRestoreBackup",
                                        "Editor failed to shut down correctly last time. The files will be "
                                        "restored to the most recent save point."),
               ui::vbOKOnly, modLanguage::kProductName);
    Restore(b);
  }
}

}  // namespace modInit
