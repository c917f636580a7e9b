// Quorvel: the start screen, then the recorder bar until it closes.
#include <QApplication>
#include <QTimer>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/leftovers.h"
#include "appbase/project_session.h"
#include "plat/ui/app.h"
#include "recorder/auto_hide.h"
#include "recorder/frmMainBar.h"
#include "recording/area/resolution_guard.h"
#include "recording/options/frmVolMsg.h"
#include "shared/projects/frmNewProject.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::AppIdentity = "Quorvel";
  modGlobal::SetCommandArgs(argc, argv);
  modGlobal::RemoveKilledLeftovers();
  recorder::RegisterOptionForms();
  recorder::RegisterBarForms();
  // A display mode changed by a run that died is put back before anything shows.
  area::RestoreChangedResolution();
  auto* bar = new recorder::frmMainBar(appbase::ProjectSession::Program());
  {
    frmNewProject start;
    start.Show(true);
  }
  if (!bar->IsLoaded()) {
    area::RestoreChangedResolution();
    return 0;
  }
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!bar->IsLoaded()) app.quit();
  });
  watch.start(200);
  const int rc = app.exec();
  delete bar;
  area::RestoreChangedResolution();
  return rc;
}
