#pragma once
// The suite's message box: OK, OK/Cancel or Yes/No, an optional "don't
// prompt again" check box, sized by its caller, always on top.  Only its
// buttons close it.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmMsgBox : public ui::Form {
 public:
  frmMsgBox();

  ui::PictureBox Picture1;
  ui::Label lMsg;
  ui::CommandButton cmdOK;
  ui::CommandButton cmdCancel;
  ui::CheckBox chkPrompt;

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();
  bool closeAllowed_ = false;
};

// The one instance, made on first use.
frmMsgBox& MsgBoxForm();
