#pragma once
// Choosing the monitor to record on: one picture per monitor laid out as
// the desktop has them, the chosen one boxed in red, the one under the
// mouse in yellow with a red frame round the real monitor, and the option
// to remember the choice in the project.
#include <vector>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmSelectMonitor : public ui::Form {
 public:
  // The choice is remembered in session's project.
  explicit frmSelectMonitor(const appbase::ProjectSession& session);

  ui::Label LblMonitors;
  std::vector<ui::PictureBox*> imgMonitor;  // element 0 made with the form
  std::vector<ui::Label*> lblMonitorRes;
  ui::Label lblSelectedMonitor;
  ui::Label lblSelectMonitor;
  ui::Label lSelected;
  ui::CheckBox lRememberMonitor;
  ui::CommandButton btnOK;
  ui::CommandButton btnCancel;

  void imgMonitor_Click(int index);
  void imgMonitor_MouseMove(int index);
  int HoveredIndex() const { return hovered_; }
  // The scale of the last layout (picture pixels per desktop pixel).
  double Scale() const { return scale_; }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void Layout();
  void Surround(QWidget* box, const QWidget* picture);
  appbase::ProjectSession session_;
  int hovered_ = -1;
  double scale_ = 0;
};

// The program's one chooser.  The opener gives its session: an open chooser
// is returned as it is, a closed one is made again over that session.
frmSelectMonitor& SelectMonitorForm(const appbase::ProjectSession& session);
// The chooser last made (tests answer the open one); one over the program's
// session when none was.
frmSelectMonitor& SelectMonitorForm();
