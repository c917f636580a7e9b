#pragma once
// The Windows Media export window: re-compression, the screen recording as
// "media.wmv", the camera track as "video/video.wmv", in the "wmv" web
// folder beside the recording.
#include "export/export_steps.h"

class frmWMV : public zqexport::CExportStepWindow {
 public:
  explicit frmWMV(const appbase::ProjectSession& session);

  bool RunConvertMediaStep();
  bool RunConvertVideoStep();
  int32_t CameraCode() const { return cameraCode_; }

 protected:
  bool RunStep2() override;
  bool RunStep3() override;
  bool MoveResult() override;

 private:
  // One conversion's poll loop; label and texts as the step's.
  bool PollConversion(ui::Label& label, const std::string& key, int32_t (*time)(), int32_t (*stop)());
  int32_t cameraCode_ = 0;
};
