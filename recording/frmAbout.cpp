#include "recording/frmAbout.h"

#include <QImage>
#include <QPainter>

#include "appbase/config.h"
#include "appbase/language.h"

namespace recorder {
namespace {

// The product's mark, drawn rather than read from a file.
QImage Logo() {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(200, 40, 40));
  p.setPen(Qt::NoPen);
  p.drawEllipse(8, 8, 48, 48);
  return img;
}

}  // namespace

frmAbout::frmAbout()
    : ui::Form("frmAbout"), Picture1(this, "Picture1"), lAbout(this, "lAbout", "UniLabel"),
      cmdOK(this, "cmdOK", "UniButton") {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(360, 120);
  Picture1.setGeometry(12, 12, 64, 64);
  Picture1.SetPicture(Logo());
  lAbout.setGeometry(88, 12, 260, 40);
  cmdOK.setGeometry(266, 84, 82, 26);
  cmdOK.OnClick = [this] { Unload(); };
}

void frmAbout::Form_Load() {
  modLanguage::LoadFormLang(this);
  lAbout.SetCaption(lAbout.Caption() + " " + modConfig::GetConfigVersion().value_or(""));
}

void frmAbout::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != 27) return;
  handled = true;
  Unload();
}

}  // namespace recorder
