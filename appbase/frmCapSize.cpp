#include "appbase/frmCapSize.h"

#include <QPainter>
#include <QStyle>

#include "appbase/bindings/core_library.h"
#include "appbase/capture_monitor.h"
#include "appbase/common_text.h"
#include "appbase/display_modes.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace {

using modGlobal::CaptureMonitor;

std::string NoResolutionText() {
  const std::string p = modLanguage::kProductName;
  return p + " cannot get monitor resolution. Please report this error to " + p + " developer.";
}

// A picture of a screen at high or low resolution: a fine or coarse grid.
QPixmap ScreenPicture(bool high) {
  QPixmap pm(120, 80);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QColor(58, 110, 165));
  const int step = high ? 6 : 15;
  for (int x = 0; x < pm.width(); x += step) p.drawLine(x, 0, x, pm.height());
  for (int y = 0; y < pm.height(); y += step) p.drawLine(0, y, pm.width(), y);
  p.setPen(Qt::black);
  p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
  return pm;
}

int MonitorW() { return modGlobal::GetMonitorWidth(CaptureMonitor, 0); }
int MonitorH() { return modGlobal::GetMonitorHeight(CaptureMonitor, 0); }

bool SameAspect(int w1, int h1, int w2, int h2) {
  if (h1 == 0 || h2 == 0) return h1 == h2;
  return static_cast<double>(w1) / h1 == static_cast<double>(w2) / h2;
}

}  // namespace

std::string InstalledLanguage() {
  std::string text;
  if (!plat::ReadWholeFile(plat::PathJoin(plat::PathJoin(plat::ProgramFolder(), "help"), "lang.txt"), text))
    return "en";
  const size_t nl = text.find_first_of("\r\n");
  std::string line = text.substr(0, nl);
  const size_t b = line.find_first_not_of(" \t");
  const size_t e = line.find_last_not_of(" \t");
  return b == std::string::npos ? "" : line.substr(b, e - b + 1);
}

CapSizeDialog::CapSizeDialog(const std::string& name, int optionGap)
    : Form(name),
      lSetRes(this, "lSetRes", "UniLabel"),
      optCurrRes(this, "optCurrRes", "UniOption"),
      lStretchTip(this, "lStretchTip", "UniLabel"),
      cmdContinue(this, "cmdContinue", "UniButton"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      lTestLen(this, "lTestLen", "UniLabel"),
      gap_(optionGap) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  lStretchTip.hide();
  lTestLen.hide();
  cmdContinue.setDefault(true);
  cmdContinue.OnClick = [this] { Continue(); };
  cmdCancel.OnClick = [this] { Cancel(); };
}

void CapSizeDialog::BeginLoad() {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  lTestLen.hide();
  lStretchTip.hide();
  modLanguage::LoadFormLang(this);
  closingByButton_ = false;
}

bool CapSizeDialog::MonitorIs(int w, int h) const { return MonitorW() == w && MonitorH() == h; }

void CapSizeDialog::SwitchTo(int w, int h) {
  if (MonitorIs(w, h)) return;
  setEnabled(false);
  modGlobal::SetResolution(CaptureMonitor, w, h);
  ui::DoEvents();
  setEnabled(true);
  modGlobal::CenterForm(this, true);
}

void CapSizeDialog::SelectDisabled(ui::OptionButton& opt) {
  opt.setEnabled(false);
  opt.SetValue(true);
  opt.setEnabled(true);
}

void CapSizeDialog::SetOptionText(ui::OptionButton& opt, const std::string& caption) {
  opt.SetCaption(caption);
  lTestLen.SetCaption(caption);
  lTestLen.adjustSize();
  // The 15 pixels of room for the round button where the style has none
  // smaller; Qt's indicator and its spacing are wider.
  const int indicator = opt.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &opt) +
                        opt.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &opt);
  // Never narrower than the style needs for the caption on one line.
  opt.resize(std::max(lTestLen.width() + std::max(15, indicator + 4), opt.sizeHint().width()),
             std::max(opt.height(), lTestLen.height()));
}

void CapSizeDialog::PlaceOptions(ui::OptionButton& first, ui::OptionButton& second) {
  lSetRes.adjustSize();
  first.move(lSetRes.x() + lSetRes.width() + gap_, first.y());
  second.move(first.x() + first.width() + gap_, second.y());
  lStretchTip.move(first.x(), lStretchTip.y());
}

void CapSizeDialog::Continue() {
  closingByButton_ = true;
  modGlobal::DialogResult = 1;
  Unload();
  ui::DoEvents();
}

void CapSizeDialog::Cancel() {
  if (restoreW_ > 0 && restoreH_ > 0 && !MonitorIs(restoreW_, restoreH_)) {
    modGlobal::SetResolution(CaptureMonitor, restoreW_, restoreH_);
    if (modGlobal::HostMode != "PPT") modGlobal::CenterMainBar();
  }
  modGlobal::DialogResult = 0;
  closingByButton_ = true;
  Unload();
}

void CapSizeDialog::Form_QueryUnload(bool&, ui::UnloadMode) {
  if (closingByButton_) return;
  // Closed without the buttons: as Cancel, without unloading twice.
  if (restoreW_ > 0 && restoreH_ > 0 && !MonitorIs(restoreW_, restoreH_)) {
    modGlobal::SetResolution(CaptureMonitor, restoreW_, restoreH_);
    if (modGlobal::HostMode != "PPT") modGlobal::CenterMainBar();
  }
  modGlobal::DialogResult = 0;
  closingByButton_ = true;
}

frmLargeCapSize::frmLargeCapSize()
    : CapSizeDialog("frmLargeCapSize", 25),
      lTitle(this, "lTitle", "UniLabel"),
      picHighRes(this, "picHighRes"),
      picLowRes(this, "picLowRes"),
      lHighRes(this, "lHighRes", "UniLabel"),
      lLowRes(this, "lLowRes", "UniLabel"),
      lDrawback(this, "lDrawback", "UniLabel"),
      frameSetRes(this, "frameSetRes", "UniFrame"),
      optRcmdRes(this, "optRcmdRes", "UniOption", &frameSetRes),
      imgList(this, "imgList") {
  for (const char* lang : {"TW", "EN", "CN"}) {
    imgList.Add(std::string("HI_") + lang, ScreenPicture(true));
    imgList.Add(std::string("LO_") + lang, ScreenPicture(false));
  }
  resize(520, 330);
  lTitle.setGeometry(10, 10, 500, 40);
  lTitle.setWordWrap(true);
  lHighRes.setGeometry(40, 160, 200, 20);
  lLowRes.setGeometry(280, 160, 200, 20);
  lHighRes.SetAlignment(2);
  lLowRes.SetAlignment(2);
  lDrawback.setGeometry(10, 190, 500, 20);
  frameSetRes.setGeometry(10, 215, 500, 62);
  for (QWidget* w : std::initializer_list<QWidget*>{&lSetRes, &optCurrRes, &lStretchTip}) w->setParent(&frameSetRes);
  lSetRes.move(10, 22);
  optCurrRes.move(120, 20);
  optRcmdRes.move(300, 20);
  lStretchTip.setGeometry(120, 40, 370, 18);
  cmdContinue.setGeometry(330, 287, 85, 28);
  cmdCancel.setGeometry(425, 287, 85, 28);
  designHeight_ = height();
  frameTop_ = frameSetRes.y();
  buttonsTop_ = cmdContinue.y();
  optCurrRes.OnClick = [this] {
    if (!optCurrRes.isEnabled()) return;
    lStretchTip.hide();
    SwitchTo(currW_, currH_);
  };
  optRcmdRes.OnClick = [this] {
    if (!optRcmdRes.isEnabled()) return;
    lStretchTip.setVisible(!SameAspect(recW_, recH_, currW_, currH_));
    SwitchTo(recW_, recH_);
  };
  cmdContinue.OnClick = [this] {
    if (!choice_) return Continue();  // a large region: nothing to switch
    if (optCurrRes.Value() && !MonitorIs(currW_, currH_)) {
      modGlobal::SetResolution(CaptureMonitor, currW_, currH_);
      modGlobal::ResolutionChanged = true;
      if (modGlobal::HostMode != "PPT") modGlobal::CenterMainBar();
    }
    if (optRcmdRes.Value()) modGlobal::ResolutionChanged = true;
    Continue();
  };
}

void frmLargeCapSize::Form_Load() {
  const std::string lang = InstalledLanguage();
  const char* suffix = lang == "cht" ? "TW" : lang == "chs" ? "CN" : "EN";
  picHighRes.SetPicture(imgList.Picture(std::string("HI_") + suffix).toImage());
  picLowRes.SetPicture(imgList.Picture(std::string("LO_") + suffix).toImage());
  for (auto [pic, label] : {std::pair{&picHighRes, &lHighRes}, {&picLowRes, &lLowRes}}) {
    pic->resize(pic->Picture().size());
    pic->move(label->x() + (label->width() - pic->width()) / 2, label->y() - label->height() / 3 - pic->height());
  }
  picLowRes.move(picLowRes.x(), picHighRes.y());

  BeginLoad();
  restoreW_ = currW_ = MonitorW();
  restoreH_ = currH_ = MonitorH();
  if (int64_t{currW_} * currH_ > 2073600) {
    int32_t w = 0, h = 0;
    modGlobal::FindRecommendedResolution(CaptureMonitor, currW_, currH_, w, h);
    currW_ = w;
    currH_ = h;
  }
  if (currW_ == 0 || currH_ == 0) {
    ui::MsgBox(NoResolutionText(), ui::vbOKOnly, modLanguage::kProductName);
    closingByButton_ = true;
    modGlobal::DialogResult = 0;
    Unload();
    return;
  }
  recW_ = modGlobal::RecommendedWidth;
  recH_ = modGlobal::RecommendedHeight;

  // Designed layout again: a reload may follow a region-capture one.
  frameSetRes.show();
  resize(width(), designHeight_);
  cmdContinue.move(cmdContinue.x(), buttonsTop_);
  cmdCancel.move(cmdCancel.x(), buttonsTop_);
  SelectDisabled(optCurrRes);

  auto fill = [](ui::Label& l, const std::string& size) {
    std::string c = l.Caption();
    modGlobal::ReplaceAll(c, "%s", size);
    l.SetCaption(c);
  };
  if (modGlobal::CaptureMode != 0 && modGlobal::HostMode != "PPT") {
    lTitle.SetCaption(modLanguage::GetLangText(Name(), "lTitle2", ""));
    lHighRes.SetCaption(modLanguage::GetLangText(Name(), "lHighRes2", ""));
    fill(lLowRes, "1024x768");
    // No choice of resolution: Continue accepts the large region.
    frameSetRes.hide();
    resize(width(), height() - (buttonsTop_ - frameTop_));
    cmdContinue.move(cmdContinue.x(), frameTop_);
    cmdCancel.move(cmdCancel.x(), frameTop_);
    choice_ = false;
  } else {
    choice_ = true;
    // A mode the display did not report (0x0) is never offered.
    const bool hasRec = recW_ > 0 && recH_ > 0;
    fill(lLowRes, hasRec ? modGlobal::SizeText(recW_, recH_) : "1024x768");
    optRcmdRes.setVisible(hasRec);
    std::string curr = optCurrRes.Caption();
    if (currW_ == restoreW_ && currH_ == restoreH_)
      modGlobal::ReplaceAll(curr, "%s", modGlobal::SizeText(currW_, currH_));
    else
      curr = modGlobal::SizeText(currW_, currH_);
    SetOptionText(optCurrRes, curr);
    std::string rec = optRcmdRes.Caption();
    modGlobal::ReplaceAll(rec, "%s", modGlobal::SizeText(recW_, recH_));
    SetOptionText(optRcmdRes, rec);
    PlaceOptions(optCurrRes, optRcmdRes);
  }
  closingByButton_ = false;
}

frmDiffCapSize::frmDiffCapSize(const appbase::ProjectSession& session)
    : CapSizeDialog("frmDiffCapSize", 15),
      picMsgBg(this, "picMsgBg"),
      lMsg(this, "lMsg", "UniLabel", &picMsgBg),
      Line1(new QFrame(this)),
      optOriRes(this, "optOriRes", "UniOption"),
      session_(session) {
  resize(480, 190);
  picMsgBg.setGeometry(0, 0, 480, 80);
  ui::SetBackColor(&picMsgBg, ui::RGB(255, 255, 255));
  lMsg.setGeometry(15, 10, 450, 60);
  lMsg.setWordWrap(true);
  Line1->setObjectName("Line1");
  Line1->setFrameShape(QFrame::HLine);
  Line1->setGeometry(0, 80, 480, 2);
  lSetRes.move(15, 98);
  optCurrRes.move(120, 96);
  optOriRes.move(280, 96);
  lStretchTip.setGeometry(120, 118, 350, 18);
  cmdContinue.setGeometry(290, 150, 85, 28);
  cmdCancel.setGeometry(385, 150, 85, 28);
  optCurrRes.OnClick = [this] {
    if (!optCurrRes.isEnabled()) return;
    lStretchTip.hide();
    SwitchTo(currW_, currH_);
  };
  optOriRes.OnClick = [this] {
    if (!optOriRes.isEnabled()) return;
    lStretchTip.setVisible(!SameAspect(recW_, recH_, currW_, currH_));
    SwitchTo(recW_, recH_);
  };
  cmdContinue.OnClick = [this] {
    if (optOriRes.Value()) modGlobal::ResolutionChanged = true;
    Continue();
  };
}

void frmDiffCapSize::Form_Load() {
  BeginLoad();
  if (InstalledLanguage() == "en") {
    QFont f = lMsg.font();
    f.setPointSize(10);
    lMsg.setFont(f);
    lMsg.update();
  }
  recW_ = recH_ = 0;
  if (modGlobal::HostMode == "PPT") {
    recW_ = modGlobal::RecommendedWidth;
    recH_ = modGlobal::RecommendedHeight;
  } else if (auto dim = bindings::CoreLib().GetKeyframeDim) {
    std::optional<int32_t> last = modMediaZq::GetLastKeyFrameTime(session_);
    int32_t w = 0, h = 0;
    if (last && dim(session_.MediaFile().c_str(), *last, &w, &h) == 1) {
      recW_ = modGlobal::DisplayWidth(w);
      recH_ = h;
    }
  }
  restoreW_ = currW_ = MonitorW();
  restoreH_ = currH_ = MonitorH();
  if (currW_ == 0 || currH_ == 0) {
    ui::MsgBox(NoResolutionText(), ui::vbOKOnly, modLanguage::kProductName);
    closingByButton_ = true;
    modGlobal::DialogResult = 0;
    Unload();
    return;
  }
  SelectDisabled(optCurrRes);
  std::string curr = optCurrRes.Caption();
  modGlobal::ReplaceAll(curr, "%s", modGlobal::SizeText(currW_, currH_));
  SetOptionText(optCurrRes, curr);
  std::string ori = optOriRes.Caption();
  modGlobal::ReplaceAll(ori, "%s", modGlobal::SizeText(recW_, recH_));
  SetOptionText(optOriRes, ori);
  optOriRes.setVisible(recW_ > 0 && recH_ > 0);  // an unknown size (0x0) is no choice
  PlaceOptions(optCurrRes, optOriRes);
  closingByButton_ = false;
}

frmLargeCapSize& LargeCapSizeForm() {
  static frmLargeCapSize* f = new frmLargeCapSize;  // lives as long as the program
  return *f;
}
