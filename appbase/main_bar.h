#pragma once
// The recorder bar as shared code sees it.  Programs without the real bar
// get this form, whose operations do nothing; the recorder's bar derives
// from it and registers itself with SetMainBar.
#include "plat/ui/form.h"

class frmMainBar : public ui::Form {
 public:
  explicit frmMainBar(QWidget* parent = nullptr);
  ~frmMainBar() override;

  virtual void Cut() {}
  virtual void StartWinRecord() {}
  virtual void StopWinRecord() {}
  virtual void HideMainBar() {}
  virtual void UpdateWaveInTest() {}
  // Nothing to save: go ahead.
  virtual bool AskSave() { return true; }
};

// The program's bar: the registered one, else a stub made on first use.
frmMainBar& MainBar();
void SetMainBar(frmMainBar* bar);
