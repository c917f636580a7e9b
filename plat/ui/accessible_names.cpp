#include "plat/ui/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "plat/ui/text_fit.h"

namespace ui {
namespace {

// Set on a name this file gave, so that it follows the tool tip.
constexpr const char* kGivenName = "brvGivenAccessibleName";

bool IsInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

QString Plain(const QString& caption) { return ShownText(caption).simplified(); }

// The label that reads as the input's caption: on its row just to its left,
// else just above it, in the same container.
QString LabelBefore(const QWidget* input) {
  const QWidget* parent = input->parentWidget();
  if (!parent) return {};
  const QRect r = input->geometry();
  const QLabel* best = nullptr;
  int bestDistance = 0;
  for (const QLabel* l : parent->findChildren<const QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (l->isHidden() || Plain(l->text()).isEmpty()) continue;
    const QRect g = l->geometry();
    int distance = -1;
    if (g.right() <= r.left() + 2 && g.center().y() >= r.top() - 2 && g.center().y() <= r.bottom() + 2)
      distance = r.left() - g.right();
    else if (g.bottom() <= r.top() + 2 && g.left() < r.right() && g.right() > r.left() &&
             r.top() - g.bottom() < 2 * r.height())
      distance = r.top() - g.bottom() + 1000;  // a label beside the box reads first
    if (distance >= 0 && (!best || distance < bestDistance)) {
      best = l;
      bestDistance = distance;
    }
  }
  if (!best) return {};
  QString text = Plain(best->text());
  if (text.endsWith(':')) text.chop(1);
  return text.trimmed();
}

// A label whose buddy is the input: Qt names the input after it already
// (the file dialogs' "File name:").
bool HasBuddyLabel(const QWidget* input) {
  const QWidget* top = input->window();
  for (const QLabel* l : top->findChildren<const QLabel*>())
    if (l->buddy() == input) return true;
  return false;
}

QString NameFor(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !Plain(b->text()).isEmpty()) return {};  // Qt reads it
  if (IsInput(w) && w->toolTip().isEmpty() && HasBuddyLabel(w)) return {};
  if (!w->toolTip().isEmpty()) return Plain(w->toolTip());
  return IsInput(w) ? LabelBefore(w) : QString();
}

void Name(QWidget* w) {
  if (!qobject_cast<QAbstractButton*>(w) && !IsInput(w)) return;
  const bool given = w->property(kGivenName).toBool();
  if (!given && !w->accessibleName().isEmpty()) return;  // the program named it
  const QString name = NameFor(w);
  if (name == w->accessibleName()) return;
  w->setAccessibleName(name);
  w->setProperty(kGivenName, !name.isEmpty());
}

class Namer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if ((t == QEvent::Show || t == QEvent::ToolTipChange) && o->isWidgetType()) Name(static_cast<QWidget*>(o));
    return false;
  }
};

}  // namespace

void InstallAccessibleNames() {
  static Namer* namer = nullptr;
  if (namer || !qApp) return;
  namer = new Namer(qApp);
  qApp->installEventFilter(namer);
}

}  // namespace ui
