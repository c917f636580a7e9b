#pragma once
// The MP3 export dialog: cuts the recording at its index items with the
// editing control's split and converts every piece's sound to an MP3 file,
// one per item, in a folder beside the recording.
#include <string>
#include <vector>

#include "appbase/project_session.h"
#include "export/editor_split.h"
#include "export/job_clock.h"
#include "export/mp3_cut_list.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmMp3 : public ui::Form {
 public:
  explicit frmMp3(const appbase::ProjectSession& session);

  ui::Label lPath, txtSplit, txtConvert, lNote;
  ui::Label lTime;  // the running step's time taken and left
  ui::ProgressBar ProgressBar1;
  ui::CommandButton cmdCancel;
  ui::Timer Timer1;

  const std::string& OutputFolder() const { return outputFolder_; }
  const std::vector<zqexport::Mp3Piece>& Pieces() const { return pieces_; }
  bool Ended() const { return cmdCancel.Caption() == btnExit_; }
  void cmdCancel_Click();
  // The whole job; the dialog closes when it succeeded.
  void Timer1_Timer();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  appbase::ProjectSession session_;
  bool SplitStep();
  bool ConvertStep();
  void ShowProgress(ui::Label& label, const std::string& stepText, double done);
  void EndStep(ui::Label& label, const std::string& stepText, const std::string& end);
  bool Failed(ui::Label& label, const std::string& stepText, const std::string& message);

  zqexport::EditorSplit zqEditor;
  std::string outputFolder_;
  int32_t mediaLength_ = 0;
  std::string msgFinish_, msgCancel_, btnExit_, msgFailed_;
  std::vector<zqexport::Mp3Piece> pieces_;
  bool cancelRequest_ = false;
  bool running_ = false;
  zqexport::JobClock clock_;  // of the step running
};
