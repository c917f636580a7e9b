#pragma once
// The volume dialog before the first recording into a project: meter,
// volume and switches, then Rec (the bar's volume-dialog result 1) or Cancel (it stays 2).
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "recording/options/volume_panel.h"

namespace recorder {

class frmVolSetting : public ui::Form {
 public:
  frmVolSetting();
  void tmrInitDevice_Timer();
  void cmdRec_Click();
  void cmdCancel_Click() { Unload(); }

  VolumePanel panel;
  ui::CheckBox* chkPrompt;
  ui::CommandButton *cmdRec, *cmdCancel;
  ui::PictureBox* picCheckDevice;
  ui::Label* lCheckDevice;
  ui::Timer *tmrInitDevice, *tmrGetVol;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void CheckDevices();
};

}  // namespace recorder
