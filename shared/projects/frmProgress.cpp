#include "shared/projects/frmProgress.h"

#include "plat/ui/app.h"

frmProgress::frmProgress(QWidget* owner)
    : Form("frmProgress", owner),
      ProgBar(this, "ProgBar"),
      lStatus(this, "lStatus", "UniLabel"),
      cmdCancel(this, "cmdCancel") {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  SetCaption("Progress");
  MoveTw(0, 0, 5172, 972);
  setFixedSize(size());
  ProgBar.SetRange(0, 100);
  ui::MoveTw(&lStatus, 120, 60, 4900, 255);
  lStatus.SetUseMnemonic(false);  // job texts may name files
  ui::MoveTw(&ProgBar, 120, 360, 4900, 255);
  ui::SetForeColor(&lStatus, ui::RGB(0, 128, 128));
  cmdCancel.SetCaption("Cancel");
  cmdCancel.hide();
  cmdCancel.OnClick = [this] { bCancelAsked = true; };
  if (owner) {
    const QRect o = owner->frameGeometry();
    move(o.center() - rect().center());
  }
}

void frmProgress::Init(const std::string& frmCaption, const std::string& labelCaption) {
  SetCaption(frmCaption);
  lStatus.SetCaption(labelCaption);
  lStatus.repaint();
  ProgBar.SetValue(0);
  bFinished = false;
  bCancelAsked = false;
}

void frmProgress::AllowCancel(const std::string& caption) {
  bCancelable = true;
  cmdCancel.SetCaption(caption);
  ui::MoveTw(&cmdCancel, 3900, 720, 1120, 360);
  cmdCancel.show();
  setFixedSize(width(), ui::TwipsToPixelsY(1260));
}

void frmProgress::Finish() { bFinished = true; }

void frmProgress::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  // A job still runs: the window stays, silently, unless the job can stop.
  if (!bFinished) {
    cancel = true;
    if (bCancelable) bCancelAsked = true;
  }
}
