#include "appbase/main_bar.h"

#include <QLabel>

namespace {

frmMainBar* g_bar = nullptr;
frmMainBar* g_stub = nullptr;

}  // namespace

frmMainBar::frmMainBar(QWidget* parent) : QWidget(parent) {
  setObjectName("frmMainBar");
  setWindowTitle("Form1");
  WaveInVol = new QLabel(this);
  WaveInVol->setObjectName("WaveInVol");
}

frmMainBar::~frmMainBar() {
  if (g_bar == this) g_bar = nullptr;
  if (g_stub == this) g_stub = nullptr;
}

frmMainBar& MainBar() {
  if (g_bar) return *g_bar;
  if (!g_stub) g_stub = new frmMainBar();
  return *g_stub;
}

void SetMainBar(frmMainBar* bar) { g_bar = bar; }
