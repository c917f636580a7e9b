#include "appbase/frmStatus.h"

#include <QGuiApplication>
#include <QScreen>

#include "plat/ui/app.h"

frmStatus::frmStatus() : Form("frmStatus"), Label2(this, "Label2"), lStatus(this, "lStatus", "UniLabel") {
  // No border, not in the task bar.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  MoveTw(0, 0, 5895, 735);
  ui::MoveTw(&Label2, 0, 0, 5895, 735);
  ui::SetBackColor(&Label2, ui::RGB(192, 255, 192));
  Label2.SetBorder(true);
  ui::MoveTw(&lStatus, 120, 240, 5655, 255);
  lStatus.SetUseMnemonic(false);  // messages may name files
}

void frmStatus::Form_Load() {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    const int top = ui::PixelsToTwipsY(r.height()) / 2 - ui::PixelsToTwipsY(100);
    const int left = (ui::PixelsToTwipsX(r.width()) - WidthTw()) / 2;
    MoveTw(left, top, WidthTw(), HeightTw());
  }
  setWindowOpacity(1.0);  // the layered style at full opacity
}

frmStatus& StatusForm() {
  static frmStatus* form = new frmStatus;  // lives as long as the program
  return *form;
}
