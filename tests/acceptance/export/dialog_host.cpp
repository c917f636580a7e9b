// dialog_host swf|sound FOLDER MEDIA: stands in for the menu entry that
// opens the Flash window or the background music dialog, which no program
// of the suite offers yet: the working folder and media file set, the
// project loaded, the window shown modally.
#include <QApplication>

#include <cstring>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/project_session.h"
#include "export/frmConfigSound.h"
#include "export/frmSWF.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "tool/basToolMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  if (argc != 4) return 2;
  const bool swf = std::strcmp(argv[1], "swf") == 0;
  if (!swf && std::strcmp(argv[1], "sound") != 0) return 2;
  ui::SetProgramTitle(basToolMain::kProgramTitle);
  modGlobal::InitGlobals();
  modGlobal::ProjectFolder = plat::StripTrailingSeparator(argv[2]);
  modGlobal::MediaFile = argv[3];
  modGlobal::MediaFolder = plat::FolderOf(modGlobal::MediaFile);
  if (!modGlobal::CurrentProject().Load(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName)))
    return 1;
  if (swf) {
    frmSWF form(appbase::ProjectSession::Program());
    form.Show(true);
  } else {
    frmConfigSound form(appbase::ProjectSession::Program());
    form.Show(true);
  }
  return 0;
}
