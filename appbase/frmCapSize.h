#pragma once
// The two capture-size questions.  frmLargeCapSize: the capture area is
// large; keep the current resolution or switch to the recommended one.
// frmDiffCapSize: the project holds a recording of another size; keep the
// current resolution or switch back to the recording's.  Picking an option
// switches the display at once; Cancel (or closing the window) puts the
// resolution back.  Results in DialogResult and ResolutionChanged.
#include <QFrame>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"

class CapSizeDialog : public ui::Form {
 public:
  CapSizeDialog(const std::string& name, int optionGap);

  ui::Label lSetRes;
  ui::OptionButton optCurrRes;
  ui::Label lStretchTip;
  ui::CommandButton cmdContinue;
  ui::CommandButton cmdCancel;
  ui::Label lTestLen;

 protected:
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  // Common start of both loads.
  void BeginLoad();
  // Switches the capture monitor to w x h unless it is there already.
  void SwitchTo(int w, int h);
  // "%s" of the option's caption replaced; the option as wide as its text
  // plus 15 pixels.
  void SetOptionText(ui::OptionButton& opt, const std::string& caption);
  // Selects an option while it is disabled, so that its click action (which
  // acts only for an enabled option) does not switch the mode while loading.
  static void SelectDisabled(ui::OptionButton& opt);
  void PlaceOptions(ui::OptionButton& first, ui::OptionButton& second);
  bool MonitorIs(int w, int h) const;
  void Continue();
  void Cancel();
  // The size Cancel puts back.
  int restoreW_ = 0, restoreH_ = 0;
  bool closingByButton_ = false;

 private:
  int gap_;
};

class frmLargeCapSize : public CapSizeDialog {
 public:
  frmLargeCapSize();

  ui::Label lTitle;
  ui::PictureBox picHighRes;
  ui::PictureBox picLowRes;
  ui::Label lHighRes;
  ui::Label lLowRes;
  ui::Label lDrawback;
  ui::Frame frameSetRes;
  ui::OptionButton optRcmdRes;
  ui::ImageList imgList;

  int CurrentWidth() const { return currW_; }
  int CurrentHeight() const { return currH_; }

 protected:
  void Form_Load() override;

 private:
  int currW_ = 0, currH_ = 0, recW_ = 0, recH_ = 0;
  int designHeight_ = 0, frameTop_ = 0, buttonsTop_ = 0;
  bool choice_ = true;  // false for a region: no resolution options
};

class frmDiffCapSize : public CapSizeDialog {
 public:
  // Offers going back to the size of session's recording.
  explicit frmDiffCapSize(const appbase::ProjectSession& session);

  ui::PictureBox picMsgBg;
  ui::Label lMsg;
  QFrame* Line1;
  ui::OptionButton optOriRes;

  int RecordedWidth() const { return recW_; }
  int RecordedHeight() const { return recH_; }

 protected:
  void Form_Load() override;

 private:
  appbase::ProjectSession session_;
  int currW_ = 0, currH_ = 0, recW_ = 0, recH_ = 0;
};

// The language of the installation: the first line of help/lang.txt in the
// program folder, trimmed; "en" without the file.
std::string InstalledLanguage();

frmLargeCapSize& LargeCapSizeForm();
