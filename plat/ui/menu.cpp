#include "plat/ui/menu.h"

#include <QLayout>
#include <QMenuBar>
#include <QVBoxLayout>

#include "plat/ui/form.h"

namespace ui {
namespace {

QMenuBar* MenuBarOf(Form* form) {
  if (auto* bar = form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) return bar;
  auto* bar = new QMenuBar(form);
  bar->setNativeMenuBar(false);
  if (!form->layout()) {
    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addStretch();
  }
  form->layout()->setMenuBar(bar);
  return bar;
}

}  // namespace

Menu::Menu(Form* form, const std::string& name, const std::string& caption, Menu* parent)
    : QObject(parent ? static_cast<QObject*>(parent) : form), form_(form) {
  // The action carries the entry's name, so the localiser finds it.
  QWidget* owner = parent ? static_cast<QWidget*>(parent->SubMenu()) : static_cast<QWidget*>(MenuBarOf(form));
  action_ = new QAction(QString::fromStdString(caption), owner);
  if (caption == "-") action_->setSeparator(true);
  owner->addAction(action_);
  if (form) form->AddControl(action_, name, "Menu");
  connect(action_, &QAction::triggered, this, [this] {
    if (OnClick) OnClick();
  });
}

Menu::Menu(Form* form, const std::string& name, const std::string& caption, QMenu* popup)
    : QObject(popup), form_(form) {
  action_ = new QAction(QString::fromStdString(caption), popup);
  if (caption == "-") action_->setSeparator(true);
  popup->addAction(action_);
  if (form) form->AddControl(action_, name, "Menu");
  connect(action_, &QAction::triggered, this, [this] {
    if (OnClick) OnClick();
  });
}

std::string Menu::Caption() const { return action_->text().toStdString(); }

void Menu::SetCaption(const std::string& text) {
  action_->setText(QString::fromStdString(text));
  if (sub_) sub_->setTitle(QString::fromStdString(text));
}

void Menu::SetChecked(bool on) {
  action_->setCheckable(true);
  action_->setChecked(on);
}

QMenu* Menu::SubMenu() {
  if (!sub_) {
    sub_ = new QMenu(action_->text(), form_);
    action_->setMenu(sub_);
  }
  return sub_;
}

}  // namespace ui
