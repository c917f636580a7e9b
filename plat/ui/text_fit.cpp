#include "plat/ui/text_fit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QVariant>

#include "plat/ui/controls.h"

#include <climits>

namespace ui {
namespace {

constexpr const char* kDesignedSize = "brvDesignedPointSize";

// A control's text, the size it needs and the rectangle it may take, in the
// control's coordinates.
struct Measured {
  QString text;
  QSize needed;
  QRect room;
};

// The part of w inside each of its containers up to its window.
QRect VisiblePart(const QWidget* w) {
  QRect r = w->rect();
  QPoint offset;
  for (const QWidget* child = w; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
    offset += child->pos();
    r &= child->parentWidget()->rect().translated(-offset);
  }
  return r;
}
constexpr double kFitStep = 0.5;

bool IsOwnWindow(const QWidget* w) {
  return w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
}

// In form itself, not in a form or dialog it owns.
bool BelongsTo(const QWidget* w, const QWidget* form) {
  if (IsOwnWindow(w)) return false;
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (p == form) return true;
    if (IsOwnWindow(p)) return false;
  }
  return false;
}

QSize ButtonTextSize(const QFontMetrics& fm, const QAbstractButton* b) {
  QSize s = fm.size(Qt::TextShowMnemonic, b->text());
  if (!b->icon().isNull()) s.rwidth() += b->iconSize().width() + 4;
  return s;
}

bool MeasureLabel(const QLabel* l, Measured& out) {
  if (!l->pixmap().isNull() || l->movie()) return false;
  const QFontMetrics fm(l->font());
  QRect cr = l->contentsRect();
  const int m = l->margin();
  cr.adjust(m, m, -m, -m);
  // A framed label indents its text by half an "x", as QLabel draws it.
  int indent = l->indent();
  if (indent < 0 && l->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    const Qt::Alignment a = l->alignment();
    if (a & (Qt::AlignLeft | Qt::AlignRight)) cr.setWidth(cr.width() - indent);
    if (a & (Qt::AlignTop | Qt::AlignBottom)) cr.setHeight(cr.height() - indent);
  }
  const int flags = Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
  out.text = l->text();
  out.needed = fm.boundingRect(QRect(0, 0, std::max(1, cr.width()), INT_MAX / 2), flags, out.text).size();
  out.room = cr;
  return true;
}

bool MeasureCheck(const QAbstractButton* b, QStyle::SubElement contents, Measured& out) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  const QRect r = b->style()->subElementRect(contents, &opt, b);
  out.text = ShownText(b->text());
  out.needed = ButtonTextSize(QFontMetrics(b->font()), b);
  out.room = r;
  return true;
}

bool MeasurePush(const QPushButton* b, Measured& out) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
  const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
  out.text = ShownText(b->text());
  out.needed = ButtonTextSize(QFontMetrics(b->font()), b);
  out.room = r;
  return true;
}

bool MeasureFrame(const QGroupBox* g, Measured& out) {
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.textAlignment = g->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  const QFontMetrics fm(g->font());
  out.text = ShownText(g->title());
  out.needed = fm.size(Qt::TextShowMnemonic, g->title());
  // The title keeps the frame's corner free on the right as on the left.
  out.room = QRect(label.left(), label.top(), g->width() - 2 * std::max(0, label.left()), out.needed.height());
  return true;
}

bool MeasureTool(const QToolButton* b, Measured& out) {
  // A picture button shows no text.
  if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly) return false;
  const QFontMetrics fm(b->font());
  out.text = ShownText(b->text());
  out.needed = fm.size(Qt::TextShowMnemonic, b->text());
  int room = b->width() - 4;
  if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !b->icon().isNull())
    room -= b->iconSize().width() + 4;
  out.room = QRect(2, 0, room, out.needed.height());
  return true;
}

}  // namespace

QString ShownText(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
      out += QLatin1Char('&');
      ++i;
    }
  }
  return out;
}

bool MeasureText(const QWidget* w, TextRoom& out) {
  if (!w) return false;
  Measured m;
  bool shows = false;
  if (auto* l = qobject_cast<const QLabel*>(w))
    shows = MeasureLabel(l, m);
  else if (auto* c = qobject_cast<const QCheckBox*>(w))
    shows = MeasureCheck(c, QStyle::SE_CheckBoxContents, m);
  else if (auto* r = qobject_cast<const QRadioButton*>(w))
    shows = MeasureCheck(r, QStyle::SE_RadioButtonContents, m);
  else if (auto* p = qobject_cast<const QPushButton*>(w))
    shows = MeasurePush(p, m);
  else if (auto* t = qobject_cast<const QToolButton*>(w))
    shows = MeasureTool(t, m);
  else if (auto* g = qobject_cast<const QGroupBox*>(w))
    shows = MeasureFrame(g, m);
  if (!shows) return false;
  out.text = m.text;
  out.needed = m.needed;
  // What the containers leave of the control is all the room there is.
  const QRect room = m.room.intersected(VisiblePart(w));
  out.room = QSize(std::max(0, room.width()), std::max(0, room.height()));
  return true;
}

std::vector<const QWidget*> CaptionedControls(const QWidget* form) {
  std::vector<const QWidget*> out;
  if (!form) return out;
  for (const QWidget* w : form->findChildren<QWidget*>()) {
    if (!BelongsTo(w, form) || !w->isVisibleTo(form) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    // Wholly outside its frame or window: a form hides controls that way too.
    if (VisiblePart(w).isEmpty()) continue;
    TextRoom t;
    if (MeasureText(w, t)) out.push_back(w);
  }
  return out;
}

void FitFormFont(QWidget* form) {
  if (!form) return;
  QVariant kept = form->property(kDesignedSize);
  const double designed = kept.isValid() ? kept.toDouble() : form->font().pointSizeF();
  if (designed <= 0) return;  // a font sized in pixels is the form's own choice
  if (!kept.isValid()) form->setProperty(kDesignedSize, designed);
  auto allFit = [form] {
    for (const QWidget* c : CaptionedControls(form)) {
      if (auto* k = dynamic_cast<CheckBox*>(const_cast<QWidget*>(c))) k->Rewrap();
      if (auto* o = dynamic_cast<OptionButton*>(const_cast<QWidget*>(c))) o->Rewrap();
      TextRoom t;
      if (MeasureText(c, t) && !t.text.trimmed().isEmpty() && !t.Fits()) return false;
    }
    return true;
  };
  for (double pt = designed;; pt -= kFitStep) {
    const double size = std::max(pt, kSmallestFitPointSize);
    QFont f = form->font();
    if (f.pointSizeF() != size) {
      f.setPointSizeF(size);
      form->setFont(f);
    }
    if (size <= kSmallestFitPointSize || allFit()) return;
  }
}

}  // namespace ui
