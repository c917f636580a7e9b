#pragma once
// The low-volume warning shown during a recording whose microphone stays
// silent: a topmost window with the volume group and "don't warn again".
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "recording/options/volume_panel.h"

namespace recorder {

class frmVolMsg : public ui::Form {
 public:
  frmVolMsg();
  void tmrInitDevice_Timer();
  void cmdOK_Click() { Unload(); }

  VolumePanel panel;
  ui::CheckBox* chkPrompt;
  ui::CommandButton* cmdOK;
  ui::Timer *tmrInitDevice, *Timer1;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;
};

// The one warning window of the program, made on first use.
frmVolMsg& VolMsg();
bool HasVolMsg();

// Gives the recorder bar this library's forms: the volume dialog before
// recording, the low-volume warning and its unload.
void RegisterOptionForms();

}  // namespace recorder
