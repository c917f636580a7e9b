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

constexpr const char* kSeparatorCaption = "-";

// A caption "-" makes the entry a separator; the separator keeps no text, which
// the menu would draw beside its line.
void ApplyCaption(QAction* a, const std::string& caption) {
  const bool separator = caption == kSeparatorCaption;
  a->setSeparator(separator);
  a->setText(separator ? QString() : QString::fromStdString(caption));
}

}  // namespace

Menu::Menu(Form* form, const std::string& name, const std::string& caption, Menu* parent)
    : QObject(parent ? static_cast<QObject*>(parent) : form), form_(form) {
  // The action carries the entry's name, so the localiser finds it.
  QWidget* owner = parent ? static_cast<QWidget*>(parent->SubMenu()) : static_cast<QWidget*>(MenuBarOf(form));
  action_ = new QAction(owner);
  ApplyCaption(action_, caption);
  owner->addAction(action_);
  if (form) form->AddControl(action_, name, "Menu");
  connect(action_, &QAction::triggered, this, [this] {
    if (OnClick) OnClick();
  });
}

Menu::Menu(Form* form, const std::string& name, const std::string& caption, QMenu* popup)
    : QObject(popup), form_(form) {
  action_ = new QAction(popup);
  ApplyCaption(action_, caption);
  popup->addAction(action_);
  if (form) form->AddControl(action_, name, "Menu");
  connect(action_, &QAction::triggered, this, [this] {
    if (OnClick) OnClick();
  });
}

std::string Menu::Caption() const {
  return action_->isSeparator() ? kSeparatorCaption : action_->text().toStdString();
}

void Menu::SetCaption(const std::string& text) {
  ApplyCaption(action_, text);
  if (sub_) sub_->setTitle(action_->text());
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
