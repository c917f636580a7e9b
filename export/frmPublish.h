#pragma once
// "Publish": packs the open project as the package PublishKind names
// (modPublish) as soon as it opens; one status line and a Close button that
// is enabled once packing has ended.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmPublish : public ui::Form {
 public:
  frmPublish();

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
  bool done_ = false;
};
