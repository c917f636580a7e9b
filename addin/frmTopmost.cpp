#include "addin/frmTopmost.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace addin {

frmTopmost::frmTopmost() : Form("frmTopmost"), Label1(this, "Label1"), tmrUnload(this, "tmrUnload", 2000, false) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // The show that starts under it keeps the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  ui::SetBackColor(this, 0);
  ui::SetForeColor(&Label1, 0xFFFFFF);
  ui::SetBackColor(&Label1, 0);
  QFont f = Label1.font();
  f.setBold(true);
  Label1.setFont(f);
  Label1.SetAlignment(2);
  tmrUnload.OnTimer = [this] {
    if (IsShown) Unload();
  };
}

void frmTopmost::Form_Load() {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QRect screen(0, 0, 1024, 768);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
  setGeometry(screen);
  Label1.SetCaption(GetUserLanguage() == 1 ? "\xE9\x96\x8B\xE5\xA7\x8B\xE6\x92\xAD\xE6\x94\xBE\xE6\x8A\x95\xE5\xBD\xB1"
                                             "\xE7\x89\x87 ..."
                                           : "Starting Slide Show ...");
  const int w = std::max(Label1.sizeHint().width() + 20, 240), h = Label1.sizeHint().height() + 8;
  Label1.setGeometry((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
  IsShown = true;
  tmrUnload.SetInterval(3000);
  tmrUnload.SetEnabled(true);
}

void frmTopmost::Form_Unload(bool& cancel) {
  (void)cancel;
  IsShown = false;
  tmrUnload.SetEnabled(false);
}

int GetUserLanguage() {
  switch (QLocale::system().language()) {
    case QLocale::Chinese: return 1;
    case QLocale::English: return 2;
    case QLocale::Japanese: return 3;
    default: return 0;
  }
}

frmTopmost& TopmostForm() {
  static frmTopmost* form = new frmTopmost;  // lives as long as the program
  return *form;
}

}  // namespace addin
