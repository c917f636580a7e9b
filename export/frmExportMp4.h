#pragma once
// The MP4 export dialog: output size, quality and camera corner; Publish
// prepares the package folder, converts through the export library while
// showing progress, and completes the web package.
#include <string>

#include "appbase/project_session.h"
#include "export/job_clock.h"
#include "export/mp4_options.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmExportMp4 : public ui::Form {
 public:
  explicit frmExportMp4(const appbase::ProjectSession& session);

  ui::Label lPath, lResolution, lWidth, lHeight, lTip, lCurRes, lQuality, lBitrateUnit, lWebcam, lWebcamSize;
  ui::ComboBox cmbResolution, cmbQuality, cmbWebcamPos, cmbWebcamSize;
  ui::TextBox txtWidth, txtHeight, TxtCustomBitrate;
  ui::CheckBox chkKeepRatio;
  ui::ProgressBar ProgressBar1;
  ui::Label txtConvert;  // the status line
  ui::CommandButton cmdPublish, cmdCancel;
  ui::Timer Timer1;

  // The dialog's state, read by tests and by the package steps.
  const std::string& OutputFolder() const { return outputFolder_; }
  zqexport::Size Output() const { return output_; }
  zqexport::Size Applied() const { return applied_; }
  bool Running() const { return running_; }

  void cmdPublish_Click();
  void cmdCancel_Click();
  void Timer1_Timer();
  void ApplyWidth();
  void ApplyHeight();
  void TxtCustomBitrate_LostFocus();
  // True when the package may be completed.
  bool ConvertToMp4();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  appbase::ProjectSession session_;
  void ShowStatus(const std::string& text, bool grey);
  void ShowPath();
  void EndJob();
  void RunJob();

  std::string outputFolder_;
  zqexport::Size media_, output_, applied_;
  bool cancelRequest_ = false;
  bool running_ = false;
  zqexport::JobClock clock_;
  std::string msgCancel_, btnExit_, msg2GB_, txtConvertMp4_, msgExport_, lPathText_, msgCustom_, msgDefault_,
      cancelText_, msgGetCoverError_, msgGetKeyframeError_, msgExportMp4Success_, msgConvertError_;
};
