#pragma once
// The thumbnail dialog: a rectangle of the screen (the page as the user
// sees it) copied, scaled to 120 x 90 and, when asked, shown beside the
// current thumbnail for confirmation.  The caller sets the fields, calls
// GetThumbnil and then shows the dialog or calls cmdOK_Click at once.
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmThumbnail : public ui::Form {
 public:
  explicit frmThumbnail(QWidget* owner);

  int32_t recleft = 0, rectop = 0, recright = 0, recbottom = 0;
  std::string sourcefn;
  std::string targetfn;
  bool bGet = false;

  // Makes the new picture at targetfn and shows both pictures; "" when
  // one was made, otherwise why not.
  std::string GetThumbnil();
  void cmdOK_Click();
  void cmdCancel_Click();

  ui::Label lSrc, lNew;
  ui::PictureBox Picture1, Picture2;
  ui::CommandButton cmdOK, cmdCancel;

 protected:
  void Form_Load() override;

 private:
  // Copies the screen's rectangle into path as a 24-bit BMP.
  bool CaptureRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::string& path);
};
