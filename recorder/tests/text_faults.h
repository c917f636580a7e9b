#pragma once
// What a user sees wrong in the texts of a form as it is shown: a visible
// text cut off by its control (in the control's font, as the form chose it),
// a blank caption, an access-key "&" shown as such, a menu separator that
// shows a "-", and a caption that is only its control's design name.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "plat/ui/controls.h"
#include "plat/ui/text_fit.h"

namespace formtest {

// An "&" the control shows as it stands, where the caption meant an access key.
inline bool ShowsLiteralAmpersand(const QWidget* w, const QString& shown) {
  // A label of outside text (a path, a message) shows its "&" on purpose.
  if (auto* l = dynamic_cast<const ui::Label*>(w); l && !l->UseMnemonic()) return false;
  return shown.contains('&') && !QString::fromStdString(ui::CaptionOf(w)).contains("&&");
}

// A caption that is its control's name without the kind prefix, a name with
// an inner capital or digit ("ChangeRes" on mnuChangeRes): the designer's
// placeholder, not a text.
inline bool IsDesignName(const QString& controlName, const QString& shown) {
  static const QRegularExpression kPrefix("^[a-z]+");
  static const QRegularExpression kInner("[a-z][A-Z0-9]");
  QString bare = controlName;
  bare.remove(kPrefix);
  return !bare.isEmpty() && shown.trimmed() == bare && kInner.match(bare).hasMatch();
}

inline QString NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  const QWidget* p = w->parentWidget();
  return (p ? p->objectName() : QString()) + "/" + w->metaObject()->className();
}

inline bool OnToolbar(const QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (qobject_cast<QToolBar*>(o)) return true;
  return false;
}

// One line per fault; blankOk names the controls that show no text by design.
inline std::vector<std::string> TextFaults(const QWidget* form, const std::vector<QString>& blankOk = {}) {
  std::vector<std::string> faults;
  auto fault = [&](const QString& name, const QString& what) {
    faults.push_back((form->objectName() + "/" + name + ": " + what).toStdString());
  };
  for (const QWidget* w : ui::CaptionedControls(form)) {
    ui::TextRoom t;
    if (!ui::MeasureText(w, t)) continue;
    const QString name = NameOf(w);
    if (t.text.trimmed().isEmpty()) {
      if (std::find(blankOk.begin(), blankOk.end(), name) == blankOk.end()) fault(name, "blank");
      continue;
    }
    if (!t.Fits())
      fault(name, QString("\"%1\" needs %2x%3 px, has %4x%5")
                      .arg(t.text)
                      .arg(t.needed.width())
                      .arg(t.needed.height())
                      .arg(t.room.width())
                      .arg(t.room.height()));
    if (ShowsLiteralAmpersand(w, t.text)) fault(name, "shows \"" + t.text + "\" with its access-key mark");
    if (IsDesignName(name, t.text)) fault(name, "shows its design name \"" + t.text + "\"");
  }
  for (const QAction* a : form->findChildren<QAction*>()) {
    if (OnToolbar(a) || a->objectName().isEmpty()) continue;
    const QString shown = ui::ShownText(a->text()).trimmed();
    if (a->isSeparator()) {
      if (!shown.isEmpty()) fault(a->objectName(), "separator shows \"" + shown + "\"");
      continue;
    }
    if (shown == "-") fault(a->objectName(), "menu entry shows \"-\" instead of a separator");
    if (a->isVisible() && shown.isEmpty()) fault(a->objectName(), "menu entry blank");
    if (IsDesignName(a->objectName(), shown)) fault(a->objectName(), "menu entry shows its design name \"" + shown + "\"");
  }
  return faults;
}

// With BRV_FORM_SHOTS naming a folder, the form is saved there as name.png.
inline void SaveShot(QWidget* form, const QString& name = {}) {
  const QString dir = QString::fromLocal8Bit(qgetenv("BRV_FORM_SHOTS"));
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  form->grab().save(dir + "/" + (name.isEmpty() ? form->objectName() : name) + ".png");
}

}  // namespace formtest
