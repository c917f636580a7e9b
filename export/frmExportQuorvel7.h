#pragma once
// The older-edition export: a copy of the project in the version-7 format
// (the media file through the project format library), with the version-7
// templates and the index thumbnails, in a folder beside the recording.
#include <string>

#include "appbase/project_session.h"
#include "export/job_clock.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmExportQuorvel7 : public ui::Form {
 public:
  explicit frmExportQuorvel7(const appbase::ProjectSession& session);

  ui::Label lPath, txtConvert, lNote;
  ui::Label lTime;  // the time taken and left
  ui::ProgressBar ProgressBar1;
  ui::CommandButton cmdCancel;
  ui::Timer Timer1;

  const std::string& OutputFolder() const { return outputFolder_; }
  bool Ended() const { return cmdCancel.Caption() == btnExit_; }
  void cmdCancel_Click();
  void Timer1_Timer();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;

 private:
  appbase::ProjectSession session_;
  // The steps; false when the job ended without success (the status says why).
  bool RunJob();
  bool Convert();
  void MakeThumbnails();
  void ShowStatus(const std::string& text, bool grey);

  std::string outputFolder_;
  std::string msgCancel_, btnExit_, msg2GB_, txtConvertQuorvel7_, msgSuccess_, lPathText_;
  bool cancelRequest_ = false;
  zqexport::JobClock clock_;
};
