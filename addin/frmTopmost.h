#pragma once
// The start curtain: black over the whole screen with one centred line
// while the host switches to the slide show; it goes by itself after 3 s.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

namespace addin {

class frmTopmost : public ui::Form {
 public:
  frmTopmost();
  ui::Label Label1;
  ui::Timer tmrUnload;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  bool IsShown = false;
};

// 1 Chinese, 2 English, 3 Japanese, 0 any other language of the user's.
int GetUserLanguage();

frmTopmost& TopmostForm();

}  // namespace addin
