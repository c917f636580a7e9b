#include "plat/ui/dialog_keys.h"

#include <QApplication>
#include <QWindow>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace ui {
namespace {

bool Usable(const QWidget* w, const Form* form) { return w->window() == form && w->isVisible(); }

bool IsDialog(const Form* form) {
  const Qt::WindowType type = form->windowType();
  return form->IsModalShowing() || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// A window the user closes from its title bar.
bool HasCloseBox(const Form* form) {
  return !(form->windowFlags() & Qt::FramelessWindowHint) &&
         (form->IsModalShowing() || form->parentWidget() != nullptr);
}

}  // namespace

bool PressDefaultButton(Form* form) {
  if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      focused && Usable(focused, form) && focused->isEnabled()) {
    focused->click();
    return true;
  }
  for (QObject* c : form->Controls())
    if (auto* b = qobject_cast<QPushButton*>(c); b && b->isDefault() && Usable(b, form) && b->isEnabled()) {
      b->click();
      return true;
    }
  return false;
}

bool PressCancel(Form* form) {
  if (!IsDialog(form)) return false;
  for (QObject* c : form->Controls())
    if (auto* b = dynamic_cast<CommandButton*>(c); b && b->IsCancel() && Usable(b, form)) {
      // A Cancel greyed while a job runs keeps the dialog as it is.
      if (b->isEnabled()) b->click();
      return true;
    }
  if (!HasCloseBox(form)) return false;
  form->close();
  return true;
}

void SetOwnerWindow(Form* form) {
  if (form->parentWidget()) return;  // Qt puts an owned window over its owner
  QWidget* owner = QApplication::activeWindow();
  if (!owner || owner == form) {
    owner = nullptr;
    for (Form* f : Forms())
      if (f != form && f->isVisible()) owner = f;
  }
  if (!owner || owner == form) return;
  form->winId();  // makes the window handle
  if (QWindow* w = form->windowHandle()) w->setTransientParent(owner->window()->windowHandle());
}

}  // namespace ui
