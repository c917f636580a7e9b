#pragma once
// The suite's message box: OK, OK/Cancel or Yes/No, an optional "don't
// prompt again" check box, sized by its caller, always on top.  Only its
// buttons close it.
#include "appbase/msg_box.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmMsgBox : public ui::Form {
 public:
  frmMsgBox();

  // The request the box reads when it loads and answers in when it closes:
  // the program-wide one unless the caller gives its own.
  void SetRequest(modMsgBox::MessageBoxRequestRecord* request) { req_ = request; }
  // A box made for one modeless call: keeps its own request and deletes
  // itself once unloaded.
  void KeepOwnRequestUntilUnloaded(const modMsgBox::MessageBoxRequestRecord& request);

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
  bool counted_ = false;  // counted among the open boxes
  modMsgBox::MessageBoxRequestRecord* req_ = &modMsgBox::MessageBoxRequest;
  modMsgBox::MessageBoxRequestRecord ownRequest_;
  bool deleteWhenUnloaded_ = false;
};

// The one instance, made on first use; it serves the program-wide request.
frmMsgBox& MsgBoxForm();
