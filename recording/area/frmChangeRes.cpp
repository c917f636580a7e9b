#include "recording/area/frmChangeRes.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/frmCapSize.h"
#include "appbase/language.h"
#include "plat/ui/dialogs.h"
#include "recording/area/area_geometry.h"
#include "recording/area/resolution_guard.h"

namespace {

// A sample of a playback: a page of text lines, fine at a high resolution
// and coarse at the recommended one; the language only tints the page.
QPixmap Sample(bool high, int tint) {
  QPixmap pm(160, 100);
  pm.fill(QColor(255, 255, 255 - tint));
  QPainter p(&pm);
  p.setPen(QColor(40, 40, 40));
  const int step = high ? 5 : 10;
  for (int y = 8; y < pm.height() - 4; y += step) p.drawLine(8, y, pm.width() - 8 - (y * 7) % 40, y);
  p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
  return pm;
}

std::string WithSize(std::string text, int w, int h) {
  const std::string size = modGlobal::SizeText(w, h);
  for (size_t p = text.find("%s"); p != std::string::npos; p = text.find("%s", p + size.size())) text.replace(p, 2, size);
  return text;
}

}  // namespace

frmChangeRes::frmChangeRes()
    : Form("frmChangeRes"),
      lTitle(this, "lTitle", "UniLabel"),
      picHighRes(this, "picHighRes"),
      picLowRes(this, "picLowRes"),
      lHighRes(this, "lHighRes", "UniLabel"),
      lLowRes(this, "lLowRes", "UniLabel"),
      lDrawback(this, "lDrawback", "UniLabel"),
      frameSetRes(this, "frameSetRes"),
      lSetRes(this, "lSetRes", "UniLabel", &frameSetRes),
      optMaxRes(this, "optMaxRes", "UniOption", &frameSetRes),
      optRcmdRes(this, "optRcmdRes", "UniOption", &frameSetRes),
      optCurrRes(this, "optCurrRes", "UniOption", &frameSetRes),
      lStretchTip(this, "lStretchTip", "UniLabel", &frameSetRes),
      cmdExit(this, "cmdExit", "UniButton"),
      lTestLen(this, "lTestLen", "UniLabel"),
      imgList(this, "imgList") {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("Change Resolution");
  setFixedSize(420, 330);
  lTitle.setGeometry(10, 8, 400, 20);
  lHighRes.setGeometry(10, 160, 190, 34);
  lLowRes.setGeometry(220, 160, 190, 34);
  lDrawback.setGeometry(10, 198, 400, 20);
  frameSetRes.setGeometry(10, 222, 400, 64);
  lSetRes.setGeometry(8, 20, 90, 20);
  lStretchTip.setGeometry(8, 42, 380, 18);
  cmdExit.setGeometry(320, 294, 90, 26);
  lStretchTip.hide();
  lTestLen.hide();
  int tint = 0;
  for (const char* lang : {"TW", "EN", "CN"}) {
    imgList.Add(std::string("HI_") + lang, Sample(true, tint));
    imgList.Add(std::string("LO_") + lang, Sample(false, tint));
    tint += 20;
  }
  optMaxRes.OnClick = [this] {
    if (!optMaxRes.isEnabled()) return;
    lStretchTip.hide();
    Choose(optMaxRes, maxW_, maxH_);
  };
  optCurrRes.OnClick = [this] {
    if (!optCurrRes.isEnabled()) return;
    lStretchTip.hide();
    Choose(optCurrRes, startW_, startH_);
  };
  optRcmdRes.OnClick = [this] {
    if (!optRcmdRes.isEnabled()) return;
    const double maxRatio = maxH_ ? static_cast<double>(maxW_) / maxH_ : 0;
    const double rcmdRatio = rcmdH_ ? static_cast<double>(rcmdW_) / rcmdH_ : 0;
    if (maxRatio != rcmdRatio) lStretchTip.show();
    Choose(optRcmdRes, rcmdW_, rcmdH_);
  };
  cmdExit.OnClick = [this] { Unload(); };
}

int frmChangeRes::MeasureText(const std::string& caption) {
  lTestLen.SetCaption(caption);
  return QFontMetrics(lTestLen.font()).horizontalAdvance(QString::fromStdString(caption));
}

void frmChangeRes::SetOption(ui::OptionButton& opt, const std::string& caption, int w, int h) {
  opt.SetCaption(WithSize(caption, w, h));
  opt.resize(MeasureText(opt.Caption()) + 15 + 20, 20);  // plus the option's mark
}

void frmChangeRes::Form_Load() {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  lTestLen.hide();
  // A lang.txt without a line selects the English pictures as well.
  language_ = InstalledLanguage();
  const auto keys = area::SamplePictureKeys(language_);
  hiKey_ = keys[0];
  loKey_ = keys[1];
  picHighRes.SetPicture(imgList.Picture(hiKey_).toImage());
  picLowRes.SetPicture(imgList.Picture(loKey_).toImage());
  for (auto [pic, cap] : {std::pair{&picHighRes, &lHighRes}, std::pair{&picLowRes, &lLowRes}}) {
    const QSize s = pic->Picture().size();
    pic->setGeometry(cap->x() + (cap->width() - s.width()) / 2,
                     lHighRes.y() - area::RoundHalfEven(lHighRes.height() / 3.0) - s.height(), s.width(), s.height());
  }
  modLanguage::LoadFormLang(this);

  const uint32_t mon = modGlobal::CaptureMonitor;
  startW_ = modGlobal::GetMonitorWidth(mon, 0);
  startH_ = modGlobal::GetMonitorHeight(mon, 0);
  rcmdW_ = modGlobal::RecommendedWidth, rcmdH_ = modGlobal::RecommendedHeight;
  maxW_ = modGlobal::MaxModeWidth, maxH_ = modGlobal::MaxModeHeight;

  // A mode the display did not report (0x0) is never offered.
  const bool hasMax = maxW_ > 0 && maxH_ > 0, hasRcmd = rcmdW_ > 0 && rcmdH_ > 0;
  const bool atMax = hasMax && startW_ == maxW_ && startH_ == maxH_;
  const bool atRcmd = hasRcmd && startW_ == rcmdW_ && startH_ == rcmdH_;
  // The second figure shows a low resolution even where none is recommended.
  lLowRes.SetCaption(hasRcmd ? WithSize(lLowRes.Caption(), rcmdW_, rcmdH_) : WithSize(lLowRes.Caption(), 1024, 768));
  SetOption(optMaxRes, optMaxRes.Caption(), maxW_, maxH_);
  SetOption(optRcmdRes, optRcmdRes.Caption(), rcmdW_, rcmdH_);
  optMaxRes.setVisible(hasMax);
  optRcmdRes.setVisible(hasRcmd);
  const bool atOffered = atMax || atRcmd;
  optCurrRes.setVisible(!atOffered && startW_ > 0 && startH_ > 0);
  if (!atOffered) SetOption(optCurrRes, optCurrRes.Caption(), startW_, startH_);
  int x = lSetRes.x() + lSetRes.width() + (atOffered ? 25 : 10);
  for (ui::OptionButton* opt : {&optMaxRes, &optRcmdRes, &optCurrRes}) {
    if (opt->isHidden()) continue;
    opt->move(x, lSetRes.y());
    x += opt->width() + (atOffered ? 25 : 15);
  }
  // Choices longer than the frame widen it and the dialog, rather than run out of it.
  int right = 0;
  for (ui::OptionButton* opt : {&optMaxRes, &optRcmdRes, &optCurrRes})
    if (!opt->isHidden()) right = std::max(right, opt->x() + opt->width());
  const int grow = right + lSetRes.x() - frameSetRes.width();
  if (grow > 0) {
    frameSetRes.resize(frameSetRes.width() + grow, frameSetRes.height());
    setFixedSize(width() + grow, height());
    cmdExit.move(cmdExit.x() + grow, cmdExit.y());
  }
  ui::OptionButton* selected = atMax ? &optMaxRes : atRcmd ? &optRcmdRes : &optCurrRes;
  selected->setEnabled(false);
  selected->SetValue(true);
  selected->setEnabled(true);
  lStretchTip.move((hasMax ? optMaxRes : *selected).x(), lStretchTip.y());
}

void frmChangeRes::Choose(ui::OptionButton&, int w, int h) {
  const uint32_t mon = modGlobal::CaptureMonitor;
  if (modGlobal::GetMonitorWidth(mon, 0) == w && modGlobal::GetMonitorHeight(mon, 0) == h) return;
  setEnabled(false);
  area::MarkResolutionChanged(startW_, startH_);
  const bool ok = modGlobal::SetResolution(mon, w, h);
  QCoreApplication::processEvents();
  setEnabled(true);
  modGlobal::CenterForm(this, false);
  // The system may refuse a mode: say so rather than leave the user guessing.
  if (!ok)
    ui::MsgBox(WithSize(modLanguage::GetLangText("frmChangeRes", "msgSetResFailed", "The display cannot be set to %s."),
                        w, h),
               ui::vbOKOnly);
}

void frmChangeRes::Form_Unload(bool&) {
  if (!optCurrRes.isChecked()) modGlobal::ResolutionChanged = true;
}

frmChangeRes& ChangeResForm() {
  static frmChangeRes* f = new frmChangeRes;
  return *f;
}
