#include "appbase/main_bar.h"

namespace {

frmMainBar* g_bar = nullptr;
frmMainBar* g_stub = nullptr;

}  // namespace

frmMainBar::frmMainBar(QWidget* parent) : ui::Form("frmMainBar", parent) { setWindowTitle("Form1"); }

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
