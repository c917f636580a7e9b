#pragma once
// The texts a form shows on its own controls (labels, buttons, check and
// option boxes, frames, menu and toolbar entries), taken before and after a
// step such as the form's load, to find a text the step blanked.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline QString ShownTextOf(const QObject* o) {
  if (auto* l = qobject_cast<const QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
  if (auto* m = qobject_cast<const QMenu*>(o)) return m->title();
  if (auto* a = qobject_cast<const QAction*>(o)) return a->isSeparator() ? QString("-") : a->text();
  return {};
}

// Controls of another window (a form this one owns) are that window's.
inline bool InOwnWindow(const QObject* o, const QWidget* form) {
  for (const QObject* p = o; p && p != form; p = p->parent())
    if (auto* w = qobject_cast<const QWidget*>(p); w && w->isWindow()) return false;
  return true;
}

class CaptionSnapshot {
 public:
  explicit CaptionSnapshot(QWidget* form) : form_(form) {
    texts_.emplace_back(form, form->windowTitle());
    for (QObject* o : form->findChildren<QObject*>())
      if (InOwnWindow(o, form) && (qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o) ||
                                   qobject_cast<QGroupBox*>(o) || qobject_cast<QMenu*>(o) || qobject_cast<QAction*>(o)))
        texts_.emplace_back(o, ShownTextOf(o));
  }

  // "form/control: 'text'" for each control that showed a text then and
  // shows none now.
  std::vector<std::string> Blanked() const {
    std::vector<std::string> out;
    for (const auto& [o, before] : texts_) {
      if (!o || before.trimmed().isEmpty()) continue;
      const QString now = o == form_ ? form_->windowTitle() : ShownTextOf(o);
      if (now.trimmed().isEmpty())
        out.push_back(form_->objectName().toStdString() + "/" + o->objectName().toStdString() + ": '" +
                      before.toStdString() + "'");
    }
    return out;
  }

 private:
  QPointer<QWidget> form_;
  std::vector<std::pair<QPointer<QObject>, QString>> texts_;
};

}  // namespace testsupport
