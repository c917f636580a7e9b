#pragma once
// The extract tool's dialog: splits the job's ExtractSrcMedia by its index
// through the editing control, checks the pieces, joins MergeList into
// "<ExtractDstFolder>/media.zq", and closes itself.  When the join is one of
// the split's own pieces in order, the control writes it during the split.  Shown modally; it
// cannot be cancelled.  The waits poll the control's progress with a bound,
// so a job whose worker fails without its event still ends (as a failure).
#include <cstdint>
#include <memory>
#include <string>

#include "editctl/editor_iface.h"
#include "editor/extract/modExtract.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmExtract : public ui::Form, public editctl::IEditorEvents {
 public:
  // The dialog runs job and sets its bExtractOK; job outlives the dialog.
  explicit frmExtract(modExtract::ExtractJob& job, QWidget* owner = nullptr);
  ~frmExtract() override;

  // A wait ends as a failure when the control's progress has not moved for
  // this long.
  static inline uint64_t StallLimitMs = 120000;

  ui::Label lStatus;
  ui::ProgressBar ProgressBar;
  ui::Timer Timer1;

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void keyReleaseEvent(QKeyEvent* e) override;

  void OnSplitFinished() override { bSplitting = false; }
  void OnAppendFinish() override { bAppending = false; }

 private:
  void Timer1_Timer();
  bool CreateControl();
  void SplitFile();
  bool MergeFiles();
  // After a split that joined its pieces itself: its file becomes the result.
  bool FinishJoin();
  bool AppendPiece(const std::string& accumulated, const std::string& next);
  void ShowPercent(const std::string& status, int percent);
  void RefuseClose();

  modExtract::ExtractJob& job_;
  std::unique_ptr<editctl::IEditor> zqEditor;
  bool bSplitting = false;
  bool bAppending = false;
  bool bFinished = false;
  // The split wrote the join (SplitJoin): no pieces, no appends.
  bool bJoinedInSplit = false;
};
