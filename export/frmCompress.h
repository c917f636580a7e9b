#pragma once
// The compression dialog: re-compresses the media file, re-packs its moving
// sections as Xvid, verifies the result, stores the project in it again and
// only then replaces the media file with it, reporting the new size.
#include <cstdint>
#include <string>

#include "appbase/project_session.h"
#include "export/job_clock.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

namespace zqexport {

// frmCompress "msgFinish" + " " + the new size in percent of the old, every
// "%s" in it the bit rate (kbit/s); a zero size or length divides nothing.
std::string CompressFinishText(const std::string& msgFinish, int64_t newSizeKB, int64_t originalSizeKB,
                               int64_t durationMs);

}  // namespace zqexport

class frmCompress : public ui::Form {
 public:
  explicit frmCompress(const appbase::ProjectSession& session);

  ui::Label lNote;
  ui::ProgressBar ProgressBar;
  ui::Label lStatus;  // the ZqLabel of the status line
  ui::Label lTime;    // the running pass's time taken and left
  ui::CommandButton cmdCancel;
  ui::Timer TmrProgress;

  bool CancelRequested = false;
  std::string ExitText, ProgressLabel;
  std::string OptimizedFile, RepackedFile;
  int32_t MediaDuration = 0;
  int64_t OriginalSizeKB = 0;

  bool Ended() const { return cmdCancel.Caption() == ExitText; }
  void cmdCancel_Click();
  // The whole job; the dialog closes at its end.
  void TmrProgress_Timer();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  appbase::ProjectSession session_;
  zqexport::JobClock clock_;  // of the pass running
  void ShowProgress(int32_t position);
  void EndState();
  void RunJob();
};
