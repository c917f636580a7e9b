#pragma once
// The title of the index entry a recording produced, asked right after the
// stop; its text is left in EditedTitle, and its check box stops the
// question for later recordings.
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

namespace recorder {

class frmEditTitle : public ui::Form {
 public:
  // Asks for the title of the last index entry of session's project.
  explicit frmEditTitle(const appbase::ProjectSession& session);

  ui::Label lNote;
  ui::TextBox txtTitle;
  ui::CheckBox chkPrompt;
  ui::CommandButton cmdOK;
  ui::Timer Timer1;

  void cmdOK_Click() { Unload(); }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  std::string LastTitle() const;

  appbase::ProjectSession session_;
};

// Shows the window modally over session; with no index entry there is no
// title to ask for and EditedTitle is left empty.
void ShowEditTitle(const appbase::ProjectSession& session);

}  // namespace recorder
