#pragma once
// The converter's one window: upgrades one project folder of edition 5, 6
// or 7 (argument 1) into one current single-file project (argument 2) and
// closes; success is the existence of that file.
#include <string>

#include "appbase/older_project_file.h"
#include "appbase/project_file.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmFmtCvt : public ui::Form {
 public:
  frmFmtCvt();

  ui::Label lSrcPath;
  ui::TextBox txtSrcProjFd;
  ui::Label lBakPath, lBakProjFd, lDestPath, lDestProjFile;
  ui::ProgressBar ProgBar;
  ui::Label lCvtState;
  ui::CommandButton cmdCancel;
  ui::Label lTestLen;
  ui::Timer tmrStart;

  bool CheckEssentialFiles();
  void CopyTemplate(const std::string& dstFolder);
  void cmdCancel_Click() { CancelRequested = true; }
  // Starts the upgrade once the window is up.
  void tmrStart_Timer();
  // The upgrade procedure; the window closes at its end.
  void RunUpgrade();

  const std::string& SourceFolder() const { return sourceFolder_; }
  const std::string& TargetFile() const { return targetFile_; }
  bool IsUpgradeBusy() const { return IsUpgradeBusy_; }
  // The working folder of the running upgrade ("" outside it).
  const std::string& WorkFolder() const { return work_; }
  CProjectFile& Project() { return project_; }

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;

 private:
  // The upgrade proper; returns after its closing message.
  void Upgrade();
  bool ReadyToStart() const;
  void SetProgress(int value, bool redraw = false);
  void ShowState(const std::string& text);
  std::string Contract(const std::string& text, int width) const;
  std::string Text(const char* key, const char* def) const;

  std::string sourceFolder_, targetFile_, work_;
  std::string SavedCaption;
  int SourceVersion = 0;
  int shownTicks_ = 0;
  bool IsUpgradeBusy_ = false;
  bool CancelRequested = false;
  // The older project read into the model, and the file it becomes.
  CProjectFile project_;
  appbase::OlderProjectFile older_{project_};
};
