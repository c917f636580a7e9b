// zqeditor: the basic editor of a recorded project.
#include <QApplication>
#include <QTimer>

#include "appbase/common_text.h"
#include "editor/program/frmEditor.h"
#include "plat/ui/app.h"
#include "shared/projects/basMain.h"

int main(int argc, char** argv) {
  // The page view's browser engine shares its drawing contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::SetCommandArgs(argc, argv);
  if (!basMain::Main()) return 0;
  frmEditor editor(appbase::ProjectSession::Program());
  editor.Show();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!editor.IsLoaded()) app.quit();
  });
  watch.start(200);
  return app.exec();
}
