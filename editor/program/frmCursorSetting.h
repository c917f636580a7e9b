#pragma once
// The cursor dialog: the recorded cursor or the cursor
// picture, and the change or reset of that picture.  Modal; holds no data:
// every control calls the main window.
#include <functional>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmCursorSetting : public ui::Form {
 public:
  explicit frmCursorSetting(QWidget* owner);

  ui::CheckBox chkDefaultCursor;
  ui::CommandButton btnChangeCursorPic;
  ui::CommandButton btnResetCursorPic;

  // The main window's side.
  struct Host {
    std::function<int()> EditorValue;  // its chkDefaultCursor
    std::function<void()> picPenIcon_Click;
    std::function<void()> btnChangeCursorPic_Click;
    std::function<void()> ResetCursorPic;  // SetCursorPicture of the default template's picture
  } host;

  // The picture buttons are enabled exactly while the box is checked.
  void UpdateButtons();

 protected:
  void Form_Load() override;

 private:
  bool Loading = false;
};
