#pragma once
// The export step windows (the Flash and Windows Media exports): a job of
// three numbered steps that starts by itself when the window opens, one
// label per step, one progress bar, and one button that reads Cancel while
// the job runs and Exit after it.  Everything is staged in WorkFolder and
// moved to the destination only when every step has succeeded.
#include <cstdint>
#include <string>

#include "appbase/project_session.h"
#include "export/job_clock.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

namespace zqexport {

struct StepWindowSetup {
  std::string section;         // the window's name and text section: "frmSWF", "frmWMV"
  std::string workFolderName;  // below ProjectFolder: "swf", "wmv"
  std::string destination;     // shown behind lPath; its index.html is offered at the end
  std::string stepLabels[3];   // the step labels' control names
  std::string optimizeSection, optimizeKey;  // the first step's text
};

class CExportStepWindow : public ui::Form {
 public:
  CExportStepWindow(const appbase::ProjectSession& session, StepWindowSetup setup);

  ui::Label lPath, lNote;
  ui::Label lTime;                   // the running step's time taken and left
  ui::Label lStep1, lStep2, lStep3;  // ZqLabels, named by the setup
  ui::ProgressBar ProgressBar1;
  ui::CommandButton cmdCancel;
  ui::Timer Timer1;

  // Fields set at load, read by the steps.
  std::string WorkFolder;
  int32_t MediaDuration = 0;
  std::string FinishText, CancelText, ExitText, FailText;
  bool CancelRequested = false;

  // Step 1: re-compression of the media file.  The file is replaced only by
  // a complete, verified copy that holds the project.
  bool RunOptimizeStep();
  // WorkFolder/prj/project.js from WorkFolder/prj/project.xml.
  bool WriteProjectJs();

  bool Ended() const { return cmdCancel.Caption() == ExitText; }
  void cmdCancel_Click();
  const StepWindowSetup& Setup() const { return setup_; }

 protected:
  const appbase::ProjectSession session_;

  // Steps 2 and 3 and the move of the result to the destination; each
  // false when it ended cancelled or failed (its label says which).
  virtual bool RunStep2() = 0;
  virtual bool RunStep3() = 0;
  virtual bool MoveResult() = 0;

  // The label rules shared by every step.
  void StartStep(ui::Label& label);
  void ShowStepProgress(ui::Label& label, const std::string& stepText, double percent);
  enum class StepEnd { Finished, Cancelled, Failed, Skipped };
  void EndStep(ui::Label& label, const std::string& stepText, StepEnd end);

  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void RunJob();
  void EndJob();
  void ClosingPrompt();
  void StepFailed(ui::Label& label, const std::string& stepText, const std::string& message);

  StepWindowSetup setup_;
  bool running_ = false;
  JobClock clock_;  // of the step running
};

// Puts folder `from` in the place of `to`, deleting an old `to` whole.
// Throws std::runtime_error with what failed.
void ReplaceFolder(const std::string& from, const std::string& to);

// "var projectXML = '" + the XML's lines without tabs and outer blanks,
// joined, as a script string literal + "';".
std::string ProjectJsText(const std::string& xml);

}  // namespace zqexport
