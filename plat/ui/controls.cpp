#include "plat/ui/controls.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "plat/ui/form.h"
#include "plat/ui/text_fit.h"

namespace ui {
namespace {

QWidget* Parent(Form* form, QWidget* container) { return container ? container : form; }

QColor ToQColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
uint32_t FromQColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

template <class W>
void Register(Form* form, W* w, const std::string& name, const char* type) {
  if (form)
    form->AddControl(w, name, type);
  else
    w->setObjectName(QString::fromStdString(name));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The size a check or option box needs for its caption on one line.
QSize OneLineHint(const QAbstractButton* b, QStyle::ContentsType type, QStyleOptionButton opt, const QString& caption) {
  opt.text = caption;
  QSize sz = b->fontMetrics().size(Qt::TextShowMnemonic, caption);
  if (!opt.icon.isNull()) sz = QSize(sz.width() + opt.iconSize.width() + 4, std::max(sz.height(), opt.iconSize.height()));
  return b->style()->sizeFromContents(type, &opt, sz, b);
}

// The caption broken at blanks into lines that fit the box's text room, when
// it does not fit one line and the box is tall enough for more.
QString WrappedCaption(const QAbstractButton* b, QStyle::SubElement contents, const QString& caption) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = caption;
  const QRect room = b->style()->subElementRect(contents, &opt, b);
  const QFontMetrics fm(b->font());
  auto width = [&](const QString& t) { return fm.horizontalAdvance(ShownText(t)); };
  if (caption.contains('\n') || width(caption) <= room.width() || room.height() < 2 * fm.lineSpacing()) return caption;
  QStringList lines;
  QString line;
  for (const QString& word : caption.split(' ')) {
    const QString longer = line.isEmpty() ? word : line + ' ' + word;
    if (!line.isEmpty() && width(longer) > room.width()) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  lines << line;
  return lines.join('\n');
}


}  // namespace

void SetForeColor(QWidget* w, uint32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ToQColor(bgr));
  p.setColor(QPalette::ButtonText, ToQColor(bgr));
  p.setColor(QPalette::Text, ToQColor(bgr));
  w->setPalette(p);
}

void SetBackColor(QWidget* w, uint32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ToQColor(bgr));
  p.setColor(QPalette::Base, ToQColor(bgr));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

uint32_t BackColorOf(const QWidget* w) { return FromQColor(w->palette().color(QPalette::Window)); }
uint32_t ForeColorOf(const QWidget* w) { return FromQColor(w->palette().color(QPalette::WindowText)); }

std::string CaptionOf(const QObject* c) {
  if (auto* l = dynamic_cast<const Label*>(c)) return l->Caption();
  if (auto* k = dynamic_cast<const CheckBox*>(c)) return k->Caption();
  if (auto* o = dynamic_cast<const OptionButton*>(c)) return o->Caption();
  if (auto* l = qobject_cast<const QLabel*>(c)) return l->text().toStdString();
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text().toStdString();
  if (auto* g = qobject_cast<const QGroupBox*>(c)) return g->title().toStdString();
  if (auto* a = qobject_cast<const QAction*>(c)) return a->isSeparator() ? "-" : a->text().toStdString();
  if (auto* m = qobject_cast<const QMenu*>(c)) return m->title().toStdString();
  if (auto* w = qobject_cast<const QWidget*>(c); w && w->isWindow()) return w->windowTitle().toStdString();
  return {};
}

void SetCaptionOf(QObject* c, const std::string& text) {
  if (auto* l = dynamic_cast<Label*>(c)) return l->SetCaption(text);
  if (auto* k = dynamic_cast<CheckBox*>(c)) return k->SetCaption(text);
  if (auto* o = dynamic_cast<OptionButton*>(c)) return o->SetCaption(text);
  if (auto* l = qobject_cast<QLabel*>(c)) return l->setText(Q(text));
  if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->setText(Q(text));
  if (auto* g = qobject_cast<QGroupBox*>(c)) return g->setTitle(Q(text));
  if (auto* a = qobject_cast<QAction*>(c)) {
    // "-" makes a separator, which shows no text beside its line.
    if (text == "-") a->setSeparator(true);
    return a->setText(a->isSeparator() ? QString() : Q(text));
  }
  if (auto* m = qobject_cast<QMenu*>(c)) return m->setTitle(Q(text));
  if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow()) w->setWindowTitle(Q(text));
}

Label::Label(Form* form, const std::string& name, const char* type, QWidget* container)
    : QLabel(Parent(form, container)) {
  Register(form, this, name, type);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  setMouseTracking(true);
}
// What code set with QLabel::setText is the caption as it stands.
std::string Label::Caption() const {
  return (useMnemonic_ ? ShownText(caption_) : caption_) == text() ? caption_.toStdString() : text().toStdString();
}
void Label::SetCaption(const std::string& t) {
  caption_ = Q(t);
  setText(useMnemonic_ ? ShownText(caption_) : caption_);
}
void Label::SetUseMnemonic(bool on) {
  const std::string caption = Caption();
  useMnemonic_ = on;
  SetCaption(caption);
}
void Label::SetBorder(bool single) { setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame); }
void Label::SetAlignment(int a) {
  setAlignment((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}
void Label::mouseReleaseEvent(QMouseEvent* e) {
  if (!OnClick) return QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) OnClick();
  e->accept();
}
void Label::mouseMoveEvent(QMouseEvent* e) {
  // Handled here only: the container under it must not see it too.
  if (!OnMouseMove) return QLabel::mouseMoveEvent(e);
  OnMouseMove(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  e->accept();
}

CommandButton::CommandButton(Form* form, const std::string& name, const char* type, QWidget* container)
    : QPushButton(Parent(form, container)) {
  Register(form, this, name, type);
  setAutoDefault(false);
  cancel_ = name == "cmdCancel" || name == "cmdExit" || name == "cmdClose";
  setDefault(name == "cmdOK" || name == "cmdOk");
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}
std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::SetCaption(const std::string& t) { setText(Q(t)); }

CheckBox::CheckBox(Form* form, const std::string& name, const char* type, QWidget* container)
    : QCheckBox(Parent(form, container)) {
  Register(form, this, name, type);
  connect(this, &QCheckBox::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}
// What code set with setText is the caption as it stands.
std::string CheckBox::Caption() const {
  return hasCaption_ && text() == shown_ ? caption_.toStdString() : text().toStdString();
}
void CheckBox::SetCaption(const std::string& t) {
  caption_ = Q(t);
  hasCaption_ = true;
  Rewrap();
}
void CheckBox::Rewrap() {
  if (!hasCaption_) return;
  shown_ = WrappedCaption(this, QStyle::SE_CheckBoxContents, caption_);
  setText(shown_);
}
QSize CheckBox::sizeHint() const {
  if (!hasCaption_ || shown_ == caption_) return QCheckBox::sizeHint();
  QStyleOptionButton opt;
  initStyleOption(&opt);
  return OneLineHint(this, QStyle::CT_CheckBox, opt, caption_);
}
void CheckBox::resizeEvent(QResizeEvent* e) {
  QCheckBox::resizeEvent(e);
  Rewrap();
}
void CheckBox::changeEvent(QEvent* e) {
  QCheckBox::changeEvent(e);
  if (e->type() == QEvent::FontChange) Rewrap();
}
int CheckBox::Value() const {
  switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}
void CheckBox::SetValue(int v) {
  const int before = Value();
  setTristate(v == 2);
  setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  if (Value() != before && OnClick) OnClick();
}

OptionButton::OptionButton(Form* form, const std::string& name, const char* type, QWidget* container)
    : QRadioButton(Parent(form, container)) {
  Register(form, this, name, type);
  connect(this, &QRadioButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}
void OptionButton::SetValue(bool v) {
  const bool before = isChecked();
  setChecked(v);
  if (v && !before && isChecked() && OnClick) OnClick();
}
// What code set with setText is the caption as it stands.
std::string OptionButton::Caption() const {
  return hasCaption_ && text() == shown_ ? caption_.toStdString() : text().toStdString();
}
void OptionButton::SetCaption(const std::string& t) {
  caption_ = Q(t);
  hasCaption_ = true;
  Rewrap();
}
void OptionButton::Rewrap() {
  if (!hasCaption_) return;
  shown_ = WrappedCaption(this, QStyle::SE_RadioButtonContents, caption_);
  setText(shown_);
}
QSize OptionButton::sizeHint() const {
  if (!hasCaption_ || shown_ == caption_) return QRadioButton::sizeHint();
  QStyleOptionButton opt;
  initStyleOption(&opt);
  return OneLineHint(this, QStyle::CT_RadioButton, opt, caption_);
}
void OptionButton::resizeEvent(QResizeEvent* e) {
  QRadioButton::resizeEvent(e);
  Rewrap();
}
void OptionButton::changeEvent(QEvent* e) {
  QRadioButton::changeEvent(e);
  if (e->type() == QEvent::FontChange) Rewrap();
}

TextBox::TextBox(Form* form, const std::string& name, const char* type, QWidget* container)
    : QLineEdit(Parent(form, container)) {
  Register(form, this, name, type);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) OnChange();
  });
}
std::string TextBox::Text() const { return text().toStdString(); }
void TextBox::SetText(const std::string& t) { setText(Q(t)); }

ComboBox::ComboBox(Form* form, const std::string& name, const char* type, QWidget* container)
    : QComboBox(Parent(form, container)) {
  Register(form, this, name, type);
  connect(this, &QComboBox::activated, this, [this] {
    if (OnClick) OnClick();
  });
}
void ComboBox::AddItem(const std::string& text, intptr_t itemData) {
  addItem(Q(text), QVariant::fromValue<qlonglong>(itemData));
}
void ComboBox::SetListIndex(int i) {
  const int before = currentIndex();
  setCurrentIndex(i);
  if (currentIndex() != before && OnClick) OnClick();
}
std::string ComboBox::List(int i) const { return itemText(i).toStdString(); }
intptr_t ComboBox::ItemData(int i) const { return static_cast<intptr_t>(itemData(i).toLongLong()); }
std::string ComboBox::Text() const { return currentText().toStdString(); }

Frame::Frame(Form* form, const std::string& name, const char* type, QWidget* container)
    : QGroupBox(Parent(form, container)) {
  Register(form, this, name, type);
}
std::string Frame::Caption() const { return title().toStdString(); }
void Frame::SetCaption(const std::string& t) { setTitle(Q(t)); }

PictureBox::PictureBox(Form* form, const std::string& name, const char* type, QWidget* container)
    : QWidget(Parent(form, container)) {
  Register(form, this, name, type);
  setMouseTracking(true);
  // A picture box covers what lies under it; an image control does not.
  setAutoFillBackground(std::string(type) != "Image");
}
void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}
void PictureBox::SetBorder(bool single) {
  border_ = single;
  update();
}
void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.isNull()) p.drawImage(0, 0, picture_);
  if (border_) {
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  if (!OnClick) return QWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) OnClick();
  e->accept();
}
void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  if (!OnMouseMove) return QWidget::mouseMoveEvent(e);
  OnMouseMove(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  e->accept();
}

ProgressBar::ProgressBar(Form* form, const std::string& name, const char* type, QWidget* container)
    : QProgressBar(Parent(form, container)) {
  Register(form, this, name, type);
  setTextVisible(false);
}

Slider::Slider(Form* form, const std::string& name, const char* type, QWidget* container)
    : QSlider(Qt::Horizontal, Parent(form, container)) {
  Register(form, this, name, type);
  connect(this, &QSlider::valueChanged, this, [this] {
    if (isSliderDown()) {
      if (OnScroll) OnScroll();
    } else if (OnChange) {
      OnChange();
    }
  });
  connect(this, &QSlider::sliderReleased, this, [this] {
    if (OnChange) OnChange();
  });
}

}  // namespace ui
