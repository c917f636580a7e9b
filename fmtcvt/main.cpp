// zqFmtCvt: upgrades one older project folder into one current single-file
// project and ends when its window closes (no exit code of its own).
#include <QApplication>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "fmtcvt/frmFmtCvt.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::SetCommandArgs(argc, argv);
  ui::SetProgramTitle("zqFmtCvt");
  modGlobal::InitGlobals();
  frmFmtCvt form;
  form.Show(true);
  return 0;
}
