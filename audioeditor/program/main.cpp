// zqAdvEditor: the audio editor of a recorded project.
#include <QApplication>
#include <QTimer>

#include "appbase/common_text.h"
#include "appbase/leftovers.h"
#include "audioeditor/program/basAdvMain.h"
#include "audioeditor/program/frmAdvEditor.h"
#include "plat/ui/app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::SetCommandArgs(argc, argv);
  modGlobal::RemoveKilledLeftovers();
  if (!basAdvMain::Main()) return 0;
  frmAdvEditor editor(appbase::ProjectSession::Program());
  editor.Show();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!editor.IsLoaded()) app.quit();
  });
  watch.start(200);
  return app.exec();
}
