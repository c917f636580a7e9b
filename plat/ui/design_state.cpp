#include "plat/ui/design_state.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMetaProperty>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>

#include <cstring>

#include "plat/ui/controls.h"
#include "plat/ui/timer_control.h"

namespace ui {
namespace {

// Kept apart: they are derived from others, or reading them gives the
// inherited value and writing it back would pin it on the control.
bool Skipped(const char* name) {
  static const char* kNames[] = {"objectName", "enabled", "visible", "palette", "font", "cursor", "currentText",
                                 "windowTitle", "windowIcon", "windowIconText", "windowModality", "windowOpacity",
                                 "windowFilePath", "windowModified", "down", "sliderDown", "locale"};
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace

struct DesignState::Entry {
  QPointer<QObject> obj;
  std::vector<std::pair<QByteArray, QVariant>> props;
  // Widgets
  bool hidden = false;
  bool disabled = false;
  bool ownPalette = false;
  QPalette palette;
  bool ownFont = false;
  QFont font;
  // Check boxes: the grey state is no property
  bool isCheck = false;
  Qt::CheckState checkState = Qt::Unchecked;
  // Combo boxes: text and item data of each item
  bool isCombo = false;
  std::vector<std::pair<QString, QVariant>> items;
  // List and tree views: copies of the top-level items
  bool isTree = false;
  std::vector<std::unique_ptr<QTreeWidgetItem>> nodes;
  // Toolbars: the buttons they were built with
  bool isToolbar = false;
  std::vector<QPointer<QAction>> actions;
  std::vector<std::unique_ptr<Entry>> actionStates;
  // Pictures and timers
  bool isPicture = false;
  QImage picture;
  bool isTimer = false;
  int interval = 0;
  bool timerEnabled = false;

  void CaptureProps(QObject* o) {
    const QMetaObject* mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
      QMetaProperty p = mo->property(i);
      if (!p.isReadable() || !p.isWritable() || !p.isStored() || !p.isDesignable() || Skipped(p.name())) continue;
      // Only what can be compared is put back, and only where it changed:
      // writing a label's empty picture, say, would clear its text.
      if (!p.metaType().isEqualityComparable()) continue;
      props.emplace_back(p.name(), p.read(o));
    }
  }

  void RestoreProps(QObject* o) const {
    auto* button = qobject_cast<QAbstractButton*>(o);
    const bool exclusive = button && button->autoExclusive();
    // An exclusive option could not be cleared otherwise.
    if (exclusive) button->setAutoExclusive(false);
    for (const auto& [name, value] : props)
      if (o->property(name.constData()) != value) o->setProperty(name.constData(), value);
    if (exclusive) button->setAutoExclusive(true);
  }
};

DesignState::DesignState() = default;
DesignState::~DesignState() = default;

void DesignState::Capture(QWidget* form, const std::vector<QObject*>& controls) {
  entries_.clear();
  std::vector<QObject*> all{form};
  all.insert(all.end(), controls.begin(), controls.end());
  for (QObject* o : all) {
    auto e = std::make_unique<Entry>();
    e->obj = o;
    if (auto* t = dynamic_cast<Timer*>(o)) {
      e->isTimer = true;
      e->interval = t->Interval();
      e->timerEnabled = t->Enabled();
      entries_.push_back(std::move(e));
      continue;
    }
    if (o != form) e->CaptureProps(o);
    if (auto* w = qobject_cast<QWidget*>(o)) {
      e->hidden = w->isHidden();
      e->disabled = w->testAttribute(Qt::WA_Disabled);
      e->ownPalette = w->testAttribute(Qt::WA_SetPalette);
      e->palette = w->palette();
      e->ownFont = w->testAttribute(Qt::WA_SetFont);
      e->font = w->font();
    }
    if (o == form) e->props.emplace_back("windowTitle", form->windowTitle());
    if (auto* check = qobject_cast<QCheckBox*>(o)) {
      e->isCheck = true;
      e->checkState = check->checkState();
    }
    if (auto* c = qobject_cast<QComboBox*>(o)) {
      e->isCombo = true;
      for (int i = 0; i < c->count(); ++i) e->items.emplace_back(c->itemText(i), c->itemData(i));
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(o)) {
      e->isTree = true;
      for (int i = 0; i < tree->topLevelItemCount(); ++i) e->nodes.emplace_back(tree->topLevelItem(i)->clone());
    }
    if (auto* bar = qobject_cast<QToolBar*>(o)) {
      e->isToolbar = true;
      for (QAction* a : bar->actions()) {
        e->actions.emplace_back(a);
        auto as = std::make_unique<Entry>();
        as->obj = a;
        as->CaptureProps(a);
        e->actionStates.push_back(std::move(as));
      }
    }
    if (auto* pic = dynamic_cast<PictureBox*>(o)) {
      e->isPicture = true;
      e->picture = pic->Picture();
    }
    entries_.push_back(std::move(e));
  }
}

void DesignState::Restore() {
  for (const auto& e : entries_) {
    QObject* o = e->obj.data();
    if (!o) continue;
    const QSignalBlocker quiet(o);
    if (e->isTimer) {
      auto* t = static_cast<Timer*>(o);
      t->SetInterval(e->interval);
      t->SetEnabled(e->timerEnabled);
      continue;
    }
    if (e->isCombo) {
      auto* c = static_cast<QComboBox*>(o);
      c->clear();
      for (const auto& [text, data] : e->items) c->addItem(text, data);
    }
    if (e->isTree) {
      auto* tree = static_cast<QTreeWidget*>(o);
      tree->clear();
      for (const auto& n : e->nodes) tree->addTopLevelItem(n->clone());
    }
    if (e->isToolbar) {
      auto* bar = static_cast<QToolBar*>(o);
      for (QAction* a : bar->actions()) {
        bool designed = false;
        for (const auto& d : e->actions) designed = designed || d.data() == a;
        if (!designed) {
          bar->removeAction(a);
          if (a->parent() == bar) a->deleteLater();
        }
      }
      for (const auto& as : e->actionStates)
        if (QObject* a = as->obj.data()) {
          const QSignalBlocker quietAction(a);
          as->RestoreProps(a);
        }
    }
    e->RestoreProps(o);
    if (auto* w = qobject_cast<QWidget*>(o)) {
      if (e->ownPalette)
        w->setPalette(e->palette);
      else if (w->testAttribute(Qt::WA_SetPalette))
        w->setPalette(QPalette());
      if (e->ownFont)
        w->setFont(e->font);
      else if (w->testAttribute(Qt::WA_SetFont))
        w->setFont(QFont());
      w->setEnabled(!e->disabled);
      if (!w->isWindow()) w->setHidden(e->hidden);
    }
    if (e->isCheck) static_cast<QCheckBox*>(o)->setCheckState(e->checkState);
    if (e->isPicture) static_cast<PictureBox*>(o)->SetPicture(e->picture);
  }
}

}  // namespace ui
