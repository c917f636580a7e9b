#include "recording/area/frmAreaSetting.h"

#include <QEvent>
#include <QKeyEvent>

#include <filesystem>
#include <string>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/hook_library.h"
#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/program_dialog.h"
#include "plat/base/dynlib.h"
#include "plat/hooks/input_tracer.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "recording/area/area_geometry.h"
#include "recording/area/area_state.h"
#include "recording/area/frmRecRgn.h"
#include "recording/area/frmWndRgn.h"
#include "recording/area/window_rect.h"

namespace {

constexpr const char* kSection = "frmAreaSetting";

void EnableHotKeys(int32_t enable) {
  if (auto* enableHotKey = bindings::HookLib().EnableHotKey) enableHotKey(enable);
}

int32_t MonW() { return modGlobal::GetMonitorWidth(modGlobal::CaptureMonitor, 0); }
int32_t MonH() { return modGlobal::GetMonitorHeight(modGlobal::CaptureMonitor, 0); }

area::Rect MonitorRect() {
  const auto info = modGlobal::GetMonitorInfo(modGlobal::CaptureMonitor);
  if (!info) return {0, 0, MonW(), MonH()};
  return {info->rect.left, info->rect.top, info->rect.right, info->rect.bottom};
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

frmAreaSetting::frmAreaSetting(const appbase::ProjectSession& session)
    : Form("frmAreaSetting"),
      frameMode(this, "frameMode"),
      optFullScreen(this, "optFullScreen", "OptionButton", &frameMode),
      optRegion(this, "optRegion", "OptionButton", &frameMode),
      optWindow(this, "optWindow", "OptionButton", &frameMode),
      frameSize(this, "frameSize"),
      lWidth(this, "lWidth", "Label", &frameSize),
      txtWidth(this, "txtWidth", "TextBox", &frameSize),
      lHeight(this, "lHeight", "Label", &frameSize),
      txtHeight(this, "txtHeight", "TextBox", &frameSize),
      lLeft(this, "lLeft", "Label", &frameSize),
      txtLeft(this, "txtLeft", "TextBox", &frameSize),
      lTop(this, "lTop", "Label", &frameSize),
      txtTop(this, "txtTop", "TextBox", &frameSize),
      lUseOriSize(this, "lUseOriSize", "Label", &frameSize),
      lNote(this, "lNote", "Label", &frameSize),
      lTip(this, "lTip", "Label", &frameSize),
      cmdOK(this, "cmdOK"),
      cmdCancel(this, "cmdCancel"),
      tmrInit(this, "tmrInit", 100, false),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("Area Settings");
  frameMode.SetCaption("Area Mode");
  optFullScreen.SetCaption("Full Screen");
  optRegion.SetCaption("Region");
  optWindow.SetCaption("Window (Click the window you want)");
  frameSize.SetCaption("Area Size");
  lUseOriSize.SetCaption("Use the original recording size (1280x768)");
  lWidth.SetCaption("Width :");
  lHeight.SetCaption("Height :");
  lLeft.SetCaption("X :");
  lTop.SetCaption("Y :");
  lNote.SetCaption("The width is a multiple of 4.\nThe largest capture area is 1920 x 1080.");
  lTip.SetCaption("Press Enter to apply the changes.");
  cmdOK.SetCaption("OK");
  cmdCancel.SetCaption("Cancel");
  txtWidth.SetText("640");
  txtHeight.SetText("360");
  // Pixel layout; only the 6-pixel label gaps are fixed.
  setFixedSize(330, 300);
  frameMode.setGeometry(10, 8, 310, 96);
  optFullScreen.setGeometry(12, 20, 290, 22);
  optRegion.setGeometry(12, 44, 290, 22);
  optWindow.setGeometry(12, 68, 290, 22);
  frameSize.setGeometry(10, 110, 310, 150);
  lLeft.setGeometry(16, 24, 24, 22);
  lTop.setGeometry(16, 52, 24, 22);
  txtLeft.setGeometry(46, 24, 66, 22);
  txtTop.setGeometry(46, 52, 66, 22);
  txtWidth.setGeometry(230, 24, 66, 22);
  txtHeight.setGeometry(230, 52, 66, 22);
  lUseOriSize.setGeometry(16, 80, 280, 20);
  lNote.setGeometry(16, 100, 280, 34);
  lTip.setGeometry(16, 132, 280, 16);
  cmdOK.setGeometry(150, 266, 80, 26);
  cmdCancel.setGeometry(240, 266, 80, 26);
  lTip.hide();
  for (ui::TextBox* b : {&txtLeft, &txtTop, &txtWidth, &txtHeight}) {
    b->installEventFilter(this);
    b->OnChange = [this, b] { BoxChanged(b); };
  }
  optFullScreen.OnClick = [this] { optFullScreen_Click(); };
  optRegion.OnClick = [this] { optRegion_Click(); };
  optWindow.OnClick = [this] { optWindow_Click(); };
  lUseOriSize.OnClick = [this] { lUseOriSize_Click(); };
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  tmrInit.OnTimer = [this] { tmrInit_Timer(); };
}

frmAreaSetting::~frmAreaSetting() = default;

void frmAreaSetting::Form_Load() {
  modGlobal::AreaDialogOpen = true;
  modLanguage::LoadFormLang(this);
  txtLeft.move(lLeft.x() + lLeft.width() + 6, txtLeft.y());
  txtTop.move(lTop.x() + lTop.width() + 6, txtTop.y());
  lWidth.setGeometry(txtWidth.x() - 6 - 70, txtWidth.y(), 70, 22);
  lWidth.SetAlignment(1);
  lHeight.setGeometry(txtHeight.x() - 6 - 70, txtHeight.y(), 70, 22);
  lHeight.SetAlignment(1);

  lastRecW_ = lastRecH_ = 0;
  oriSizeCaption_ = lUseOriSize.Caption();
  bool haveSize = false;
  const auto& core = bindings::CoreLib();
  std::error_code ec;
  const std::string& media = session_.MediaFile();
  if (!media.empty() && std::filesystem::is_regular_file(media, ec) && core.IsEmptyProject && core.GetKeyframeDim &&
      core.IsEmptyProject(media.c_str()) == 0) {
    const auto t = modMediaZq::GetLastKeyFrameTime(session_);
    int32_t w = 0, h = 0;
    if (t && *t >= 0 && core.GetKeyframeDim(media.c_str(), *t, &w, &h) >= 0 && w > 0 && h > 0) {
      lastRecW_ = w == 1366 ? 1364 : w;
      lastRecH_ = h;
      haveSize = true;
    }
  }
  if (haveSize)
    lUseOriSize.SetCaption(oriSizeCaption_ + " (" + std::to_string(lastRecW_) + "x" + std::to_string(lastRecH_) + ")");
  lUseOriSize.setEnabled(haveSize);

  closing_ = false;
  tracer_ = std::make_unique<CTracer>();
  tracer_->OnSystemMouseMove = [this] { OnSystemMouseMove(); };
  tracer_->OnSystemMouseLeftDown = [this] { OnSystemMouseLeftDown(); };

  frmRecRgn& rgn = RecRgnForm();
  rgn.Show();
  rgn.Hide();
  rgn.ResetScreenPos();
  frmWndRgn& hl = WndRgnForm();
  hl.Show();
  hl.Minimize();

  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  tmrInit.SetEnabled(true);
}

void frmAreaSetting::tmrInit_Timer() {
  tmrInit.SetEnabled(false);
  initializing_ = true;
  savedMode_ = modGlobal::CaptureMode;
  frmRecRgn& rgn = RecRgnForm();
  switch (modGlobal::CaptureMode) {
    case 2:
      optWindow.SetValue(true);
      rgn.EnterWndMode();
      if (rgn.isVisible()) rgn.Hide();
      tracer_->StartMouseTracing(hWnd());
      windowPicked_ = false;
      EnableSizeControls(false);
      break;
    case 1:
      optRegion.SetValue(true);
      if (!rgn.isVisible()) {
        rgn.Show();
        cmdOK.setFocus();
      }
      break;
    default:
      optRegion.SetValue(true);
      modGlobal::CaptureMode = 1;
      if (!rgn.isVisible()) {
        rgn.Show();
        if (rgn.RecWidth() > MonW() || rgn.RecHeight() > MonH()) rgn.SetRecSize(rgn.RecWidth(), rgn.RecHeight(), true);
        cmdOK.setFocus();
      }
      break;
  }
  UpdateAreaInfo();
  savedW_ = rgn.RecWidth(), savedH_ = rgn.RecHeight(), savedL_ = rgn.RecLeft(), savedT_ = rgn.RecTop();
  initializing_ = false;
}

void frmAreaSetting::UpdateAreaInfo() {
  const frmRecRgn& rgn = RecRgnForm();
  txtLeft.SetText(std::to_string(rgn.RecLeft()));
  txtTop.SetText(std::to_string(rgn.RecTop()));
  txtWidth.SetText(std::to_string(rgn.RecWidth()));
  txtHeight.SetText(std::to_string(rgn.RecHeight()));
  for (ui::TextBox* b : {&txtLeft, &txtTop, &txtWidth, &txtHeight}) b->repaint();
}

void frmAreaSetting::EnableSizeControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{&frameSize, &lNote, &lWidth, &lHeight, &txtWidth, &txtHeight, &lLeft,
                                                    &lTop, &txtLeft, &txtTop, &lTip, &lUseOriSize})
    w->setEnabled(enable);
}

void frmAreaSetting::LeaveWindowMode() {
  tracer_->StopMouseTracing();
  WndRgnForm().Minimize();
  RecRgnForm().LeaveWndMode();
}

void frmAreaSetting::optFullScreen_Click() {
  if (initializing_) return;
  frmRecRgn& rgn = RecRgnForm();
  if (rgn.isVisible()) rgn.Hide();
  if (modGlobal::CaptureMode == 2) LeaveWindowMode();
  modGlobal::CaptureMode = 0;
  EnableSizeControls(false);
}

void frmAreaSetting::optRegion_Click() {
  if (initializing_) return;
  if (modGlobal::CaptureMode == 2) LeaveWindowMode();
  modGlobal::CaptureMode = 1;
  frmRecRgn& rgn = RecRgnForm();
  if (!rgn.isVisible()) rgn.Show();
  ApplyTypedValues();
  EnableSizeControls(true);
}

void frmAreaSetting::optWindow_Click() {
  if (initializing_) return;
  modGlobal::CaptureMode = 2;
  frmRecRgn& rgn = RecRgnForm();
  rgn.EnterWndMode();
  if (rgn.isVisible()) rgn.Hide();
  tracer_->StartMouseTracing(hWnd());
  windowPicked_ = false;
  ApplyTypedValues();
  EnableSizeControls(false);
}

void frmAreaSetting::ApplyTypedValues() {
  frmRecRgn& rgn = RecRgnForm();
  const auto x = area::ParseBoxValue(txtLeft.Text()), y = area::ParseBoxValue(txtTop.Text());
  const auto w = area::ParseBoxValue(txtWidth.Text()), h = area::ParseBoxValue(txtHeight.Text());
  if (!x || !y || !w || !h) {
    UpdateAreaInfo();
    return;
  }
  if (*w != rgn.RecWidth() || *h != rgn.RecHeight()) rgn.SetRecSize(*w, *h, false);
  if (*x != rgn.RecLeft() || *y != rgn.RecTop()) rgn.SetRecCoord(*x, *y);
}

void frmAreaSetting::ApplyAreaText() {
  const auto x = area::ParseBoxValue(txtLeft.Text()), y = area::ParseBoxValue(txtTop.Text());
  const auto pw = area::ParseBoxValue(txtWidth.Text()), ph = area::ParseBoxValue(txtHeight.Text());
  if (!x || !y || !pw || !ph) {
    UpdateAreaInfo();
    return;
  }
  const int32_t w = area::AlignSize(*pw), h = area::AlignSize(*ph);
  txtLeft.SetText(std::to_string(*x));
  txtTop.SetText(std::to_string(*y));
  txtWidth.SetText(std::to_string(w));
  txtHeight.SetText(std::to_string(h));
  frmRecRgn& rgn = RecRgnForm();
  if (w != rgn.RecWidth() || h != rgn.RecHeight()) rgn.SetRecSize(w, h, false);
  if (*x != rgn.RecLeft() || *y != rgn.RecTop()) rgn.SetRecCoord(*x, *y);
  lTip.hide();
}

void frmAreaSetting::RestoreArea() {
  if (modGlobal::CaptureMode != savedMode_) {
    if (savedMode_ == 0) optFullScreen_Click();
    else if (savedMode_ == 1) optRegion_Click();
    else optWindow_Click();
  }
  frmRecRgn& rgn = RecRgnForm();
  if (!rgn.isVisible() && modGlobal::CaptureMode == 2) rgn.Show();
  if (rgn.RecWidth() != savedW_ || rgn.RecHeight() != savedH_) rgn.SetRecSize(savedW_, savedH_, false);
  if (rgn.RecLeft() != savedL_ || rgn.RecTop() != savedT_) rgn.SetRecCoord(savedL_, savedT_);
}

ui::TextBox* frmAreaSetting::BoxOf(QObject* o) {
  for (ui::TextBox* b : {&txtLeft, &txtTop, &txtWidth, &txtHeight})
    if (b == o) return b;
  return nullptr;
}

int32_t frmAreaSetting::PartnerOf(const ui::TextBox* box) const {
  const frmRecRgn& rgn = RecRgnForm();
  if (box == &txtLeft) return rgn.RecLeft();
  if (box == &txtTop) return rgn.RecTop();
  if (box == &txtWidth) return rgn.RecWidth();
  return rgn.RecHeight();
}

void frmAreaSetting::BoxChanged(ui::TextBox* box) {
  if (!IsLoaded()) return;
  lTip.setVisible(Trimmed(box->Text()) != std::to_string(PartnerOf(box)));
}

bool frmAreaSetting::eventFilter(QObject* watched, QEvent* event) {
  ui::TextBox* box = BoxOf(watched);
  if (!box || !IsLoaded()) return Form::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    ApplyAreaText();
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
      int shift = 0;
      if (k->modifiers() & Qt::ShiftModifier) shift |= 1;
      if (k->modifiers() & Qt::ControlModifier) shift |= 2;
      if (k->modifiers() & Qt::AltModifier) shift |= 4;
      const bool sizeBox = box == &txtWidth || box == &txtHeight;
      const int64_t step = area::ArrowStep(sizeBox, shift);
      const int64_t v = PartnerOf(box) + (k->key() == Qt::Key_Up ? step : -step);
      if (v > INT32_MAX || v < INT32_MIN) {
        box->SetText(std::to_string(PartnerOf(box)));
        return true;
      }
      box->SetText(std::to_string(v));
      ApplyAreaText();
      box->selectAll();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      ApplyAreaText();
      box->selectAll();
      return true;
    }
    // Digits only, as the boxes' design allows; editing keys pass.
    const QString t = k->text();
    if (t.size() == 1 && t[0].isPrint() && !t[0].isDigit()) return true;
  }
  return Form::eventFilter(watched, event);
}

void frmAreaSetting::lUseOriSize_Click() {
  if (lastRecH_ <= MonH() && lastRecW_ <= MonW()) {
    txtWidth.SetText(std::to_string(lastRecW_));
    txtHeight.SetText(std::to_string(lastRecH_));
    ApplyAreaText();
    txtHeight.setFocus();
    txtHeight.selectAll();
    return;
  }
  std::string msg = modLanguage::GetLangText(kSection, "msgOriSizeTooBig", "");
  const std::string size = std::to_string(lastRecW_) + "x" + std::to_string(lastRecH_);
  for (size_t p = msg.find("%s"); p != std::string::npos; p = msg.find("%s", p + size.size())) msg.replace(p, 2, size);
  ui::MsgBox(msg, ui::vbOKOnly);
}

void frmAreaSetting::cmdOK_Click() {
  const int32_t mode = modGlobal::CaptureMode;
  if (mode == 2 && !windowPicked_) {
    tracer_->StopMouseTracing();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    ui::MsgBox(modLanguage::GetLangText(kSection, "msgNoWndSelected", "Please click the window you want to record!"),
               ui::vbOKOnly);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    tracer_->StartMouseTracing(hWnd());
    return;
  }
  if (mode == 1 || mode == 2) {
    const frmRecRgn& rgn = RecRgnForm();
    plat::SettingsStore::Write("configure", "recLeft", std::to_string(rgn.RecLeft()));
    plat::SettingsStore::Write("configure", "recTop", std::to_string(rgn.RecTop()));
    plat::SettingsStore::Write("configure", "recWidth", std::to_string(rgn.RecWidth()));
    plat::SettingsStore::Write("configure", "recHeight", std::to_string(rgn.RecHeight()));
  }
  closing_ = true;
  Unload();
}

void frmAreaSetting::cmdCancel_Click() {
  RestoreArea();
  closing_ = true;
  Unload();
}

void frmAreaSetting::Form_Unload(bool&) {
  tmrInit.SetEnabled(false);
  if (!closing_) RestoreArea();
  if (modGlobal::CaptureMode == 2) {
    tracer_->StopMouseTracing();
    RecRgnForm().LeaveWndMode();
  }
  WndRgnForm().Unload();
  if (OnUnloaded) OnUnloaded();
  EnableHotKeys(area::ParseBoxValue(plat::SettingsStore::Read("configure", "chkEnableHotKey", "1")).value_or(0));
  tracer_.reset();
  modGlobal::AreaDialogOpen = false;
}

bool frmAreaSetting::IsWindowPickable(uint32_t window, int32_t x, int32_t y) {
  area::PickInput in;
  in.captureMode = modGlobal::CaptureMode;
  in.x = x;
  in.y = y;
  in.monitor = MonitorRect();
  const QRect g = frameGeometry();
  in.dialog = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  in.window = window;
  in.dialogWindow = static_cast<uint32_t>(winId());
  in.highlightWindow = static_cast<uint32_t>(WndRgnForm().winId());
  uint32_t frameWindows[1] = {static_cast<uint32_t>(RecRgnForm().winId())};
  in.frameWindows = frameWindows;
  in.frameWindowCount = 1;
  return area::IsWindowPickable(in);
}

void frmAreaSetting::OnSystemMouseMove() {
  if (!tracer_) return;
  const int32_t x = tracer_->CoordinateX(), y = tracer_->CoordinateY();
  const uint32_t w = tracer_->WindowHandleUnderMouse();
  frmWndRgn& hl = WndRgnForm();
  if (!IsWindowPickable(w, x, y)) {
    if (w != static_cast<uint32_t>(hl.winId())) hl.Minimize();
    return;
  }
  area::Rect r;
  if (!area::GetWindowRect(w, r)) return;
  const area::Rect mon = MonitorRect();
  hl.Maximize();
  hl.SetWndRect(r.left - mon.left, r.top - mon.top, r.right - mon.left, r.bottom - mon.top);
}

void frmAreaSetting::OnSystemMouseLeftDown() {
  if (!tracer_) return;
  // The window under the click itself, not under the last move.
  int32_t x = tracer_->CoordinateX(), y = tracer_->CoordinateY();
  plat::hooks::DesktopCursorPos(&x, &y);
  const uint32_t w = plat::hooks::DesktopWindowAt(x, y);
  if (!IsWindowPickable(w, x, y)) return;
  area::Rect r;
  if (!area::GetWindowRect(w, r)) return;
  const area::Rect mon = MonitorRect();
  frmRecRgn& rgn = RecRgnForm();
  if (!rgn.SetWndRect(r.left - mon.left, r.top - mon.top, r.right - mon.left, r.bottom - mon.top)) return;
  if (!rgn.isVisible()) rgn.Show();
  if (!windowPicked_) {
    windowPicked_ = true;
    EnableSizeControls(true);
  }
}

namespace {

appbase::ProgramDialog<frmAreaSetting> g_frmAreaSettingForm;

}  // namespace

frmAreaSetting& AreaSettingForm(const appbase::ProjectSession& session) { return g_frmAreaSettingForm.For(session); }

frmAreaSetting& AreaSettingForm() { return g_frmAreaSettingForm.Current(); }
