#pragma once
// The editor's main window as far as it is built yet: the open project's
// title and its index in the grid model, the heartbeat while it is open,
// and on closing the tidy-up and removal of the working folder.
#include <QTableWidget>

#include "editor/model/CGrid.h"
#include "editor/model/qt_index_grid.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmEditor : public ui::Form {
 public:
  frmEditor();
  ~frmEditor() override;

  CGrid& Grid() { return m_grid; }

  ui::Label lTitle;
  ui::Label lMedia;
  QTableWidget ListView;
  ui::Timer tmrTouchReg;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void LoadIndex();

  editor::QtTableGrid m_view;
  CGrid m_grid;
};
