#pragma once
// CPasswordDlg: the prompt for a locked file's password.  A small caption-
// less form with the prompt, a password field and OK; Esc and the close box
// do not end it, only OK does.  Tests answer it through plat/ui's dialog
// script (a ModalForm request).
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace zqplayer {

inline constexpr char kPasswordPromptText[] = "Please input the password";
inline constexpr int kMaxPasswordChars = 20;

class CPasswordDlg : public ui::Form {
 public:
  explicit CPasswordDlg(QWidget* owner = nullptr);
  // Shows the dialog modally over the owner (centred on the owner, or on
  // the screen's work area without one) and returns the entered text, cut
  // to 20 characters.
  std::string Run();
  const std::string& password() const { return password_; }

  ui::Label* prompt() { return prompt_; }
  ui::TextBox* edit() { return edit_; }
  ui::CommandButton* ok() { return ok_; }

 protected:
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  void OnOk();

  ui::Label* prompt_;
  ui::TextBox* edit_;
  ui::CommandButton* ok_;
  std::string password_;
  bool done_ = false;
};

// The engine's prompt seam as the control wires it.
std::string AskPassword(QWidget* owner);

}  // namespace zqplayer
