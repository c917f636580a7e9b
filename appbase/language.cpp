#include "appbase/language.h"

#include <QAction>
#include <QGroupBox>
#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>
#include <QVariant>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <memory>

#include "plat/base/paths.h"
#include "plat/ui/controls.h"
#include "plat/xml/xml_document.h"

namespace modLanguage {
namespace {

std::unique_ptr<plat::XmlDocument> g_languageDoc;

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

std::string WithProduct(std::string s) {
  ReplaceAll(s, "%p", kProductName);
  return s;
}

const plat::XmlDocument& LanguageDoc() {
  if (!g_languageDoc) {
    g_languageDoc = std::make_unique<plat::XmlDocument>();
    g_languageDoc->Load(plat::PathJoin(plat::ProgramFolder(), "res.xml"));
  }
  return *g_languageDoc;
}

// First element child named by its "name" attribute; a non-element child met
// before the match ends the search as a failure.
pugi::xml_node FindNamed(pugi::xml_node parent, std::string_view name, bool& failed) {
  for (pugi::xml_node c : parent.children()) {
    if (c.type() != pugi::node_element) {
      failed = true;
      return {};
    }
    pugi::xml_attribute a = c.attribute("name");
    if (a && name == a.value()) return c;
  }
  return {};
}

// A key the file lacks leaves the design text (a time field's ":" that no
// language needs to translate), never a blank.
QString Text(QWidget* form, const QString& key, const QString& design) {
  return QString::fromStdString(GetLangText(form->objectName().toStdString(), key.toStdString(), design.toStdString()));
}

bool OnToolbar(const QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (qobject_cast<QToolBar*>(o)) return true;
  return false;
}

// The control's type name: the one the form framework gave it, else the
// nearest kind of its widget class.
QString TypeOf(QObject* o) {
  QVariant given = o->property("brvType");
  if (given.isValid()) return given.toString();
  if (qobject_cast<QToolBar*>(o)) return "Toolbar";
  if (qobject_cast<QLabel*>(o)) return "Label";
  if (qobject_cast<QCheckBox*>(o)) return "CheckBox";
  if (qobject_cast<QRadioButton*>(o)) return "OptionButton";
  if (qobject_cast<QToolButton*>(o)) return "";
  if (qobject_cast<QAbstractButton*>(o)) return "CommandButton";
  if (qobject_cast<QGroupBox*>(o)) return "Frame";
  if (auto* a = qobject_cast<QAction*>(o)) return OnToolbar(a) ? "" : "Menu";
  if (qobject_cast<QMenu*>(o)) return "Menu";
  return "";
}

bool HasCaption(const QString& type) {
  static const char* kTypes[] = {"ZqLabel", "OptionButton", "CheckBox", "Frame",     "Label",        "UniLabel",
                                 "UniCheck", "UniFrame",    "UniOption", "UniButton", "CommandButton"};
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

QString CaptionOf(QObject* o) {
  if (dynamic_cast<ui::Label*>(o) || dynamic_cast<ui::CheckBox*>(o) || dynamic_cast<ui::OptionButton*>(o))
    return QString::fromStdString(ui::CaptionOf(o));
  if (auto* plain = qobject_cast<QLabel*>(o)) return plain->text();
  if (auto* button = qobject_cast<QAbstractButton*>(o)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(o)) return frame->title();
  return o->property("Caption").toString();
}

void SetCaption(QObject* o, const QString& text) {
  if (dynamic_cast<ui::Label*>(o) || dynamic_cast<ui::CheckBox*>(o) || dynamic_cast<ui::OptionButton*>(o))
    ui::SetCaptionOf(o, text.toStdString());  // the access-key and line-break rules of the controls
  else if (auto* plain = qobject_cast<QLabel*>(o))
    plain->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(o))
    button->setText(text);
  else if (auto* frame = qobject_cast<QGroupBox*>(o))
    frame->setTitle(text);
  else
    o->setProperty("Caption", text);
}

void LocaliseMenu(QWidget* form, QObject* o) {
  if (auto* menu = qobject_cast<QMenu*>(o)) {
    menu->setTitle(Text(form, o->objectName(), menu->title()));
    return;
  }
  auto* a = qobject_cast<QAction*>(o);
  if (!a || a->isSeparator() || a->text() == "-") return;
  QString text = Text(form, o->objectName(), a->text());
  a->setText(text);
  if (a->menu()) a->menu()->setTitle(text);
}

// A window of its own (an owned form or dialog), not a pop-up menu.
bool IsOwnWindow(const QObject* o) {
  auto* w = qobject_cast<const QWidget*>(o);
  return w && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
}

// True when o sits in form itself, not inside another form it owns.
bool BelongsTo(QObject* o, QWidget* form) {
  if (IsOwnWindow(o)) return false;
  for (QObject* p = o->parent(); p; p = p->parent()) {
    if (p == form) return true;
    if (IsOwnWindow(p)) return false;
  }
  return false;
}

void LocaliseToolbar(QWidget* form, QToolBar* bar) {
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    QString key = a->property("Key").toString();
    if (key.isEmpty()) key = a->objectName();
    if (!key.isEmpty()) a->setText(Text(form, "Toolbar" + key, a->text()));
  }
}

}  // namespace

std::string GetLangText(std::string_view section, std::string_view key, std::string_view def) {
  const plat::XmlDocument& doc = LanguageDoc();
  pugi::xml_node root = doc.DocumentElement();
  if (!root) return WithProduct(std::string(def));
  bool failed = false;
  pugi::xml_node sec = FindNamed(root, section, failed);
  if (failed || !sec) return WithProduct(std::string(def));
  pugi::xml_node item = FindNamed(sec, key, failed);
  if (failed || !item) return WithProduct(std::string(def));
  std::string text = plat::NodeText(item);
  ReplaceAll(text, "\\n", "\r\n");
  return WithProduct(std::move(text));
}

void LoadFormLang(QWidget* form) {
  if (!form) return;
  form->setWindowTitle(Text(form, form->objectName(), form->windowTitle()));
  for (QObject* o : form->findChildren<QObject*>()) {
    if (!BelongsTo(o, form)) continue;  // an owned form localises itself
    QString type = TypeOf(o);
    if (type == "Toolbar") {
      if (auto* bar = qobject_cast<QToolBar*>(o)) LocaliseToolbar(form, bar);
      continue;
    }
    const QString name = o->objectName();
    if (name.isEmpty() || name.startsWith("qt_")) continue;
    if (type == "Menu")
      LocaliseMenu(form, o);
    else if (HasCaption(type))
      SetCaption(o, Text(form, name, CaptionOf(o)));
  }
}

void ResetLanguageFile() { g_languageDoc.reset(); }

}  // namespace modLanguage
