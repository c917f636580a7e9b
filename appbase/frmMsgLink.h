#pragma once
// A message with one link line (a help page) that opens in the desktop's
// default handler when clicked.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmMsgLink : public ui::Form {
 public:
  frmMsgLink();

  ui::PictureBox Picture1;
  ui::Label lMsg;
  ui::Label lLink;
  ui::CommandButton cmdOK;

  // Designed size in twips.
  static constexpr int kDesignWidthTw = 4170;
  static constexpr int kDesignHeightTw = 2340;

 protected:
  void Form_Load() override;

 private:
  void lLink_Click();
  void SetLinkHot(bool hot);
};
