#pragma once
// The web-template dialog: the installed player-page templates with their
// previews, the recorded-cursor option and each template's cursor picture.
#include <string>
#include <vector>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/views.h"

namespace recorder {

inline constexpr int kMaxTemplates = 1024;

class frmConfigTemplate : public ui::Form {
 public:
  explicit frmConfigTemplate(const appbase::ProjectSession& session);
  void TmrLoadTemplate_Timer();
  void ShowSelection();
  void picCursor_Click();
  void cmdSave_Click();
  void cmdCancel_Click() { Unload(); }

  ui::ListView* ListView1;
  ui::PictureBox *picTemplate, *picCursor;
  ui::CommandButton *cmdSave, *cmdCancel;
  ui::Label* lNote;
  ui::CheckBox* chkCursor;
  ui::ImageList *ImageList1, *ImageList2;
  ui::Timer* TmrLoadTemplate;

  int TemplateCount = 0;
  // Item i (1-based) at index i - 1.
  std::vector<std::string> OwnCursor, ChosenCursor;

 protected:
  void Form_Load() override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  appbase::ProjectSession session_;
};

}  // namespace recorder
