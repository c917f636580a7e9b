#pragma once
// "Publish": packs the open project as the package PublishKind names
// (modPublish) as soon as it opens; one status line and a Close button that
// is enabled once packing has ended.
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmPublish : public ui::Form {
 public:
  explicit frmPublish(const appbase::ProjectSession& session);

  ui::Label lStatus;
  ui::CommandButton cmdExit;

  bool Done() const { return done_; }

 protected:
  void Form_Load() override;
  void Form_KeyDown(int keyCode, bool& handled) override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;

 private:
  void Pack();
  appbase::ProjectSession session_;
  bool done_ = false;
};
