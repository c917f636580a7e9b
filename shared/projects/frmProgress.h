#pragma once
// The progress window of long library jobs.  The caller: Init, shows it
// owned by its own (disabled) window, sets ProgBar and lStatus at every
// poll, then Finish and Unload.  Until Finish every close is refused.
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmProgress : public ui::Form {
 public:
  explicit frmProgress(QWidget* owner = nullptr);

  void Init(const std::string& frmCaption, const std::string& labelCaption);
  void Finish();
  bool Finished() const { return bFinished; }
  // For a job that can stop part-way: a Cancel button, and the close box
  // asks to cancel instead of being refused.  The poller reads CancelAsked.
  void AllowCancel(const std::string& caption = "Cancel");
  bool CancelAsked() const { return bCancelAsked; }

  ui::ProgressBar ProgBar;
  ui::Label lStatus;
  ui::CommandButton cmdCancel;

 protected:
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;

 private:
  bool bFinished = false;
  bool bCancelable = false;
  bool bCancelAsked = false;
};
