#pragma once
// The program's name line with its version.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace recorder {

class frmAbout : public ui::Form {
 public:
  frmAbout();

  ui::PictureBox Picture1;
  ui::Label lAbout;
  ui::CommandButton cmdOK;

 protected:
  void Form_Load() override;
  void Form_KeyDown(int keyCode, bool& handled) override;
};

}  // namespace recorder
