#pragma once
// The trim dialog: marks the begin and the end of a piece on the main
// window's seek bar and removes it from the current row.  It stays on top
// of the main window and hands every button to the main window.
#include <functional>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmTrimSetting : public ui::Form {
 public:
  explicit frmTrimSetting(QWidget* owner);

  ui::CommandButton cmdTrimBegin;
  ui::CommandButton cmdTrimEnd;
  ui::CommandButton cmdRemoveSegment;
  ui::CommandButton cmdClose;

  // The main window's procedures.
  std::function<void()> AddTrimBegin, AddTrimEnd, RemoveTrimSegment, OnTrimSettingClose;
  std::function<bool()> CanRemoveSegment;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void After(const std::function<void()>& step);
};
