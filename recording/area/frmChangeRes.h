#pragma once
// The resolution change dialog: switches the capture monitor at once
// between its largest mode, the mode recommended for recording and the
// mode it had when the dialog opened.  ResolutionChanged says afterwards
// whether anything other than the start mode was left chosen.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"

class frmChangeRes : public ui::Form {
 public:
  frmChangeRes();

  ui::Label lTitle;
  ui::PictureBox picHighRes, picLowRes;
  ui::Label lHighRes, lLowRes, lDrawback;
  ui::Frame frameSetRes;
  ui::Label lSetRes;
  ui::OptionButton optMaxRes, optRcmdRes, optCurrRes;
  ui::Label lStretchTip;
  ui::CommandButton cmdExit;
  ui::Label lTestLen;
  ui::ImageList imgList;

  const std::string& LanguageCode() const { return language_; }
  // The pictures shown, by their keys.
  const std::string& HighPictureKey() const { return hiKey_; }
  const std::string& LowPictureKey() const { return loKey_; }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  int MeasureText(const std::string& caption);
  void SetOption(ui::OptionButton& opt, const std::string& caption, int w, int h);
  void Choose(ui::OptionButton& opt, int w, int h);

  std::string language_ = "en", hiKey_, loKey_;
  int startW_ = 0, startH_ = 0, rcmdW_ = 0, rcmdH_ = 0, maxW_ = 0, maxH_ = 0;
};

frmChangeRes& ChangeResForm();
