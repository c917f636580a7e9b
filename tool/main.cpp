// zqTool: opens one export or upload dialog for a project and ends when it
// closes.
#include <QApplication>

#include "appbase/common_text.h"
#include "plat/ui/app.h"
#include "tool/basToolMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::SetCommandArgs(argc, argv);
  basToolMain::Main();
  return 0;
}
