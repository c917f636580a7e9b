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

QWidget* DialogOwner(const QWidget* except) {
  for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
    if (w && w != except && w->isVisible()) return w->window();
  QWidget* newest = nullptr;
  for (Form* f : Forms())
    if (f != except && f->isVisible()) newest = f;
  return newest;
}

void SetOwnerWindow(QWidget* window) {
  if (window->parentWidget()) return;  // Qt puts an owned window over its owner
  QWidget* owner = DialogOwner(window);
  if (!owner) return;
  window->winId();  // makes the window handle
  if (QWindow* w = window->windowHandle()) w->setTransientParent(owner->windowHandle());
}

}  // namespace ui
