#pragma once
// The low-volume warning shown during a recording whose microphone stays
// silent: a topmost window with the volume group and "don't warn again".
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "recorder/options/volume_panel.h"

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
// True from the warning's load to its unload.
inline bool VolMsgOpen = false;

// The recorder's low-volume state: the input level of the last level
// message of the recording, and the check's counter.
inline int InputLevel = 0;

// The low-volume check of one timer tick.  With bReset the counter and the
// level start afresh and the result is true.  Otherwise the counter grows;
// up to nMaxCount ticks the result is whether the level is at most nLevel
// (a louder tick ends the check, counter 0); past them the warning opens
// modeless and the result is false.
bool CheckLowVolume(bool bReset, int nMaxCount, int nLevel);

}  // namespace recorder
