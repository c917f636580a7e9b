#pragma once
// A borderless on-top bar with one status line, shown while a long check
// runs: the caller sets lStatus, shows it, lets messages run, unloads it.
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmStatus : public ui::Form {
 public:
  frmStatus();

  ui::Label Label2;
  ui::Label lStatus;

 protected:
  void Form_Load() override;
};

// The one instance, made on first use.
frmStatus& StatusForm();
