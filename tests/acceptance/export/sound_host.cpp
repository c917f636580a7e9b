// sound_host FOLDER MEDIA: stands in for the recorder's background-music
// menu entry, the dialog's host: the working folder and media file set, the
// project loaded, the dialog shown modally.
#include <QApplication>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "export/basToolMain.h"
#include "export/frmConfigSound.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  if (argc != 3) return 2;
  ui::SetProgramTitle(basToolMain::kProgramTitle);
  modGlobal::InitGlobals();
  modGlobal::ProjectFolder = plat::StripTrailingSeparator(argv[1]);
  modGlobal::MediaFile = argv[2];
  modGlobal::MediaFolder = plat::FolderOf(modGlobal::MediaFile);
  if (!modGlobal::CurrentProject().Load(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName)))
    return 1;
  frmConfigSound form;
  form.Show(true);
  return 0;
}
