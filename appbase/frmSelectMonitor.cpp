#include "appbase/frmSelectMonitor.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/frmMask.h"
#include "appbase/language.h"
#include "appbase/program_dialog.h"
#include "appbase/project_file.h"
#include "plat/ui/app.h"

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

frmSelectMonitor::frmSelectMonitor(const appbase::ProjectSession& session)
    : Form("frmSelectMonitor"),
      LblMonitors(this, "LblMonitors", "UniLabel"),
      lblSelectedMonitor(this, "lblSelectedMonitor"),
      lblSelectMonitor(this, "lblSelectMonitor"),
      lSelected(this, "lSelected", "UniLabel"),
      lRememberMonitor(this, "lRememberMonitor", "UniCheck"),
      btnOK(this, "btnOK", "UniButton"),
      btnCancel(this, "btnCancel", "UniButton"),
      session_(session) {
  SetCaption("Select Capture Monitor");
  // Fixed border, no control box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui::SetBackColor(&LblMonitors, ui::RGB(255, 255, 255));
  LblMonitors.SetBorder(true);
  ui::SetBackColor(&lblSelectedMonitor, ui::RGB(255, 0, 0));
  ui::SetBackColor(&lblSelectMonitor, ui::RGB(255, 255, 0));
  lblSelectMonitor.hide();
  lSelected.SetAlignment(2);
  imgMonitor.push_back(new ui::PictureBox(this, "imgMonitor"));
  lblMonitorRes.push_back(new ui::Label(this, "lblMonitorRes"));
  btnOK.resize(80, 25);
  btnCancel.resize(80, 25);
  btnOK.OnClick = [this] {
    CProjectFile& project = session_.Project();
    const int i = modGlobal::SelectedMonitorIndex;
    project.ScreenName = lRememberMonitor.Value() == 1 && i >= 0 && i < modGlobal::kMaxMonitors
                             ? modGlobal::MonitorNames[static_cast<size_t>(i)]
                             : std::string();
    modGlobal::DialogResult = 1;
    Unload();
  };
  btnCancel.OnClick = [this] {
    modGlobal::DialogResult = 0;
    Unload();
  };
}

void frmSelectMonitor::Form_Load() {
  modLanguage::LoadFormLang(this);
  Layout();
  modGlobal::CenterForm(this, false);
  lRememberMonitor.SetValue(session_.Project().ScreenName.empty() ? 0 : 1);
  hovered_ = -1;
}

void frmSelectMonitor::Form_Unload(bool&) { MonitorAreaForm().Unload(); }

void frmSelectMonitor::Surround(QWidget* box, const QWidget* picture) {
  const QRect r = picture->geometry();
  box->setGeometry(r.x() - 3, r.y() - 3, r.width() + 6, r.height() + 6);
}

void frmSelectMonitor::Layout() {
  const int count = std::clamp(modGlobal::MonitorCount, 1, modGlobal::kMaxMonitors);
  const auto& rects = modGlobal::MonitorRects;
  int64_t sumWidths = 0;
  int boxL = 0, boxT = 0, boxR = 0, boxB = 0;
  for (int i = 0; i < count; ++i) {
    sumWidths += rects[i].Width();
    boxL = std::min(boxL, rects[i].left);
    boxT = std::min(boxT, rects[i].top);
    boxR = std::max(boxR, rects[i].right);
    boxB = std::max(boxB, rects[i].bottom);
  }
  scale_ = sumWidths > 0 ? (592.0 - 6.0 * count) / static_cast<double>(sumWidths) : 0;
  const double b = scale_;

  // Copies of element 0 for the other monitors; a reload starts afresh.
  while (static_cast<int>(imgMonitor.size()) > count) {
    delete imgMonitor.back();
    imgMonitor.pop_back();
    delete lblMonitorRes.back();
    lblMonitorRes.pop_back();
  }
  while (static_cast<int>(imgMonitor.size()) < count) {
    imgMonitor.push_back(new ui::PictureBox(this, "imgMonitor"));
    lblMonitorRes.push_back(new ui::Label(this, "lblMonitorRes"));
  }

  const int textHeight = QFontMetrics(lblMonitorRes[0]->font()).height();
  LblMonitors.setGeometry(5, 5, Round(b * (boxR - boxL)) + 6 * count + 8, textHeight + Round(b * (boxB - boxT)) + 20);
  LblMonitors.lower();
  for (int i = 0; i < count; ++i) {
    ui::PictureBox* pic = imgMonitor[static_cast<size_t>(i)];
    ui::Label* res = lblMonitorRes[static_cast<size_t>(i)];
    pic->SetBorder(true);
    ui::SetBackColor(pic, ui::RGB(58, 110, 165));
    const int x = LblMonitors.x() + Round(b * (rects[i].left - boxL) + 7);
    const int y = LblMonitors.y() + Round(b * (rects[i].top - boxT) + 7);
    const int w = Round(b * rects[i].Width()), h = Round(b * rects[i].Height());
    pic->setGeometry(x + 3, y + 3, std::max(1, w - 6), std::max(1, h - 6));
    pic->show();
    pic->raise();
    pic->OnClick = [this, i] { imgMonitor_Click(i); };
    pic->OnMouseMove = [this, i](int, int) { imgMonitor_MouseMove(i); };
    pic->setMouseTracking(true);
    res->SetCaption(std::to_string(rects[i].Width()) + " x " + std::to_string(rects[i].Height()));
    res->adjustSize();
    res->move(pic->x() + (pic->width() - res->width()) / 2, pic->y() + 18);
    res->show();
    res->raise();
  }
  const int sel = std::clamp(modGlobal::SelectedMonitorIndex, 0, count - 1);
  Surround(&lblSelectedMonitor, imgMonitor[static_cast<size_t>(sel)]);
  lblSelectedMonitor.show();
  lblSelectedMonitor.stackUnder(imgMonitor[static_cast<size_t>(sel)]);
  lSelected.adjustSize();
  lSelected.move(lblSelectedMonitor.x() + (lblSelectedMonitor.width() - lSelected.width()) / 2,
                 lblSelectedMonitor.y() + (lblSelectedMonitor.height() - lSelected.height()) / 2);
  lSelected.show();
  lSelected.raise();

  const int rowTop = LblMonitors.y() + LblMonitors.height() + 5;
  btnCancel.move(LblMonitors.x() + LblMonitors.width() - btnCancel.width(), rowTop);
  btnOK.move(btnCancel.x() - 5 - btnOK.width(), rowTop);
  lRememberMonitor.adjustSize();
  lRememberMonitor.move(LblMonitors.x(), rowTop + (btnOK.height() - lRememberMonitor.height()) / 2);
  setFixedSize(LblMonitors.width() + 10, rowTop + btnOK.height() + 5);
}

void frmSelectMonitor::imgMonitor_Click(int index) {
  if (index < 0 || index >= static_cast<int>(imgMonitor.size())) return;
  modGlobal::SelectedMonitorIndex = index;
  Surround(&lblSelectedMonitor, imgMonitor[static_cast<size_t>(index)]);
  lblSelectedMonitor.stackUnder(imgMonitor[static_cast<size_t>(index)]);
  lSelected.move(lblSelectedMonitor.x() + (lblSelectedMonitor.width() - lSelected.width()) / 2,
                 lblSelectedMonitor.y() + (lblSelectedMonitor.height() - lSelected.height()) / 2);
  lblSelectMonitor.hide();
}

void frmSelectMonitor::imgMonitor_MouseMove(int index) {
  if (index == hovered_ || index < 0 || index >= static_cast<int>(imgMonitor.size())) return;
  hovered_ = index;
  if (index == modGlobal::SelectedMonitorIndex) {
    lblSelectMonitor.hide();
  } else {
    Surround(&lblSelectMonitor, imgMonitor[static_cast<size_t>(index)]);
    lblSelectMonitor.stackUnder(imgMonitor[static_cast<size_t>(index)]);
    lblSelectMonitor.show();
  }
  frmMonitorArea& area = MonitorAreaForm();
  area.Hide();
  const auto& r = modGlobal::MonitorRects[static_cast<size_t>(index)];
  area.SetWndRect(r.left, r.top, r.right, r.bottom);
  area.Show(false);
}

namespace {

appbase::ProgramDialog<frmSelectMonitor> g_frmSelectMonitorForm;

}  // namespace

frmSelectMonitor& SelectMonitorForm(const appbase::ProjectSession& session) {
  return g_frmSelectMonitorForm.For(session);
}

frmSelectMonitor& SelectMonitorForm() { return g_frmSelectMonitorForm.Current(); }
