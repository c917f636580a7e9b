#include "appbase/frmMask.h"

#include <QRegion>

#include "plat/ui/app.h"
#include "plat/ui/controls.h"

namespace {

void Borderless(QWidget* w, uint32_t colour) {
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  ui::SetBackColor(w, colour);
}

}  // namespace

frmMask::frmMask(const std::string& name) : Form(name) { Borderless(this, ui::RGB(0, 0, 0)); }

void frmMask::Form_Load() {
  // Topmost without moving or sizing; alpha 150 of 255.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowOpacity(150.0 / 255.0);
}

frmMonitorArea::frmMonitorArea() : Form("frmMonitorArea") { Borderless(this, ui::RGB(255, 0, 0)); }

bool frmMonitorArea::SetWndRect(int wndLeft, int wndTop, int wndRight, int wndBottom) {
  const int w = std::max(1, wndRight - wndLeft), h = std::max(1, wndBottom - wndTop);
  setGeometry(wndLeft, wndTop, w, h);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  setMask(QRegion(0, 0, w, h).subtracted(QRegion(8, 8, std::max(0, w - 16), std::max(0, h - 16))));
  return true;
}

frmMask& Mask1Form() {
  static frmMask* f = new frmMask("frmMask1");  // lives as long as the program
  return *f;
}

frmMask& Mask2Form() {
  static frmMask* f = new frmMask("frmMask2");
  return *f;
}

frmMonitorArea& MonitorAreaForm() {
  static frmMonitorArea* f = new frmMonitorArea;
  return *f;
}
