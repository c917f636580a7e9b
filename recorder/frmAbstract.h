#pragma once
// The open project's abstract: title, author, manager, company, category,
// keywords and comments, saved into the project file and its media file.
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace recorder {

class frmAbstract : public ui::Form {
 public:
  explicit frmAbstract(const appbase::ProjectSession& session);

  ui::Label lTitle, lAuthor, lManager, lCompany, lCategory, lKeywords, lComments;
  ui::TextBox txtTitle, txtAuthor, txtManager, txtCompany, txtCategory, txtKeywords, txtComments;
  ui::CommandButton cmdSave, cmdCancel;

  void cmdSave_Click();
  void cmdCancel_Click() { Unload(); }

 protected:
  void Form_Load() override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  appbase::ProjectSession session_;
};

}  // namespace recorder
