#pragma once
// Menus: an entry of the form's menu bar, or of another menu.  An entry with
// items opens a sub-menu; one whose caption is "-" is a separator.  Any
// entry with items can be shown as a pop-up (ui::PopupMenu).
#include <QAction>
#include <QMenu>

#include <functional>
#include <string>

#include "plat/base/export.h"

namespace ui {

class Form;

class BRV_EXPORT Menu : public QObject {
 public:
  // parent null: a top entry of the form's menu bar.
  Menu(Form* form, const std::string& name, const std::string& caption, Menu* parent = nullptr);
  // An entry of a pop-up menu that is no entry of another (a hidden top
  // level shown only with ui::PopupMenu).
  Menu(Form* form, const std::string& name, const std::string& caption, QMenu* popup);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  bool Enabled() const { return action_->isEnabled(); }
  void SetEnabled(bool on) { action_->setEnabled(on); }
  bool Checked() const { return action_->isChecked(); }
  void SetChecked(bool on);
  bool Visible() const { return action_->isVisible(); }
  void SetVisible(bool on) { action_->setVisible(on); }
  QAction* Action() const { return action_; }
  // The sub-menu holding this entry's items (made on first use).
  QMenu* SubMenu();
  std::function<void()> OnClick;

 private:
  Form* form_;
  QAction* action_ = nullptr;
  QMenu* sub_ = nullptr;
};

}  // namespace ui
