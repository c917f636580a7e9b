#include "appbase/language.h"

#include <QAction>
#include <QGroupBox>
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <memory>

#include "plat/base/paths.h"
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

QString Text(QWidget* form, const QString& key) {
  return QString::fromStdString(GetLangText(form->objectName().toStdString(), key.toStdString(), ""));
}

bool Localisable(const QObject* o) {
  const QString n = o->objectName();
  return !n.isEmpty() && !n.startsWith("qt_");
}

bool OnToolbar(const QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (qobject_cast<QToolBar*>(o)) return true;
  return false;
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
  form->setWindowTitle(Text(form, form->objectName()));
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
      for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        QString key = a->property("Key").toString();
        if (key.isEmpty()) key = a->objectName();
        if (!key.isEmpty()) a->setText(Text(form, "Toolbar" + key));
      }
      continue;
    }
    if (!Localisable(w)) continue;
    if (auto* label = qobject_cast<QLabel*>(w))
      label->setText(Text(form, w->objectName()));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      button->setText(Text(form, w->objectName()));
    else if (auto* frame = qobject_cast<QGroupBox*>(w))
      frame->setTitle(Text(form, w->objectName()));
    else if (auto* menu = qobject_cast<QMenu*>(w))
      menu->setTitle(Text(form, w->objectName()));
  }
  for (QAction* a : form->findChildren<QAction*>()) {
    if (!Localisable(a) || a->isSeparator() || a->text() == "-" || OnToolbar(a)) continue;
    a->setText(Text(form, a->objectName()));
  }
}

void ResetLanguageFile() { g_languageDoc.reset(); }

}  // namespace modLanguage
