#include "audioeditor/widgets/frmAdvSetPos.h"

#include <QKeyEvent>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <climits>
#include <cmath>

#include "appbase/language.h"
#include "plat/ui/dialogs.h"

namespace {
constexpr int kScrollMax = 32767;
constexpr int kLength[4] = {1, 2, 2, 1};
constexpr int32_t kUnit[4] = {3600000, 60000, 1000, 100};
const char* const kNames[4] = {"Hours", "Minutes", "Seconds", "Tenths"};
}  // namespace

frmAdvSetPos::frmAdvSetPos(SetPosHost host)
    : Form("frmSetPos"),
      cmdSet(this, "cmdSet"),
      VScroll(Qt::Vertical, this),
      tmrSetFocus(this, "tmrSetFocus", 100, false),
      host_(std::move(host)),
      panel_(this) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(236, 48);
  panel_.setGeometry(8, 10, 136, 28);
  panel_.setAutoFillBackground(true);
  QPalette white = panel_.palette();
  white.setColor(QPalette::Window, Qt::white);
  panel_.setPalette(white);
  const int widths[4] = {16, 26, 26, 16};
  const char* seps[3] = {":", ":", "."};
  int x = 4;
  for (int i = 0; i < 4; ++i) {
    auto* t = new ui::TextBox(this, std::string("txtTime") + std::to_string(i), "UniTextBox", &panel_);
    t->setFrame(false);
    t->setAlignment(Qt::AlignCenter);
    t->setMaxLength(kLength[i]);
    t->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), t));
    t->setAccessibleName(kNames[i]);
    t->setGeometry(x, 2, widths[i], 24);
    t->installEventFilter(this);
    connect(t, &QLineEdit::textChanged, this, [this, i] { FieldChanged(i); });
    txtTime[static_cast<size_t>(i)] = t;
    x += widths[i];
    if (i < 3) {
      auto* sep = new QLabel(QString::fromLatin1(seps[i]), &panel_);
      sep->setGeometry(x, 2, 8, 24);
      sep->setAlignment(Qt::AlignCenter);
      x += 8;
    }
  }
  VScroll.setGeometry(146, 10, 17, 28);
  VScroll.setRange(0, kScrollMax);
  VScroll.setSingleStep(1);
  VScroll.setAccessibleName("Steps");
  cmdSet.setGeometry(170, 10, 58, 28);
  cmdSet.setAutoDefault(false);
  connect(&VScroll, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  cmdSet.OnClick = [this] { cmdSet_Click(); };
  tmrSetFocus.OnTimer = [this] {
    tmrSetFocus.SetEnabled(false);
    activateWindow();
    txtTime[2]->selectAll();
    txtTime[2]->setFocus();
  };
}

void frmAdvSetPos::Form_Load() {
  SetCaption(modLanguage::GetLangText("frmSetPos", "frmSetPos", "Set Position"));
  cmdSet.SetCaption(modLanguage::GetLangText("frmSetPos", "cmdSet", "Set"));
  if (const QScreen* sc = screen()) move(sc->availableGeometry().center() - rect().center());
  focusIndex = -1;
  ResetTxtTime();
  tmrSetFocus.SetEnabled(true);
}

QString frmAdvSetPos::Formatted(int index, int value) {
  QString s = QString::number(value);
  if (kLength[index] == 2 && value < 10) s.prepend('0');
  return s;
}

int frmAdvSetPos::IndexOf(QObject* o) const {
  for (int i = 0; i < 4; ++i)
    if (txtTime[static_cast<size_t>(i)] == o) return i;
  return -1;
}

void frmAdvSetPos::ResetTxtTime() {
  bResetting = true;
  const float x = static_cast<float>(host_.playerPos() - host_.slideStart()) / 1000.f;
  const auto whole = static_cast<int64_t>(std::floor(x));
  const int values[4] = {static_cast<int>(whole / 3600), static_cast<int>((whole / 60) % 60),
                         static_cast<int>(whole % 60), static_cast<int>(static_cast<int64_t>(std::floor(x * 10)) % 10)};
  for (int i = 0; i < 4; ++i) txtTime[static_cast<size_t>(i)]->setText(Formatted(i, values[i]));
  bResetting = false;
}

int32_t frmAdvSetPos::Target() const {
  int64_t t = host_.slideStart();
  for (int i = 0; i < 4; ++i) t += static_cast<int64_t>(txtTime[static_cast<size_t>(i)]->text().toInt()) * kUnit[i];
  if (t % 64 != 0) t += 64 - t % 64;
  return static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX - 64));
}

void frmAdvSetPos::FieldChanged(int index) {
  ui::TextBox* t = txtTime[static_cast<size_t>(index)];
  if (bResetting || t->text().isEmpty()) return;
  bUpdating = true;
  const auto restore = [&] {
    const QSignalBlocker quiet(*t);
    t->setText(prevText);
    t->setCursorPosition(prevSelStart);
  };
  if (t->text().toInt() > fieldMax[static_cast<size_t>(index)]) restore();
  if (Target() >= host_.slideEnd()) restore();
  if (!t->text().isEmpty()) VScroll.setValue(kScrollMax - t->text().toInt());
  bUpdating = false;
}

void frmAdvSetPos::ScrollChanged() {
  if (bUpdating || focusIndex < 0) return;
  ui::TextBox* t = txtTime[static_cast<size_t>(focusIndex)];
  if (!t->text().isEmpty()) {
    prevText = t->text();
    prevSelStart = t->cursorPosition();
  }
  t->setText(Formatted(focusIndex, kScrollMax - VScroll.value()));
  t->selectAll();
  t->setFocus();
}

void frmAdvSetPos::Reformat(int index) {
  ui::TextBox* t = txtTime[static_cast<size_t>(index)];
  const QSignalBlocker quiet(*t);
  if (t->text().isEmpty()) t->setText(Formatted(index, kScrollMax - VScroll.value()));
  else if (t->text().size() < kLength[index]) t->setText(Formatted(index, t->text().toInt()));
}

// The fields go with the form's children, after this dialog's own parts:
// their last focus change must not reach it.
frmAdvSetPos::~frmAdvSetPos() {
  for (ui::TextBox* t : txtTime)
    if (t) t->removeEventFilter(this);
}

bool frmAdvSetPos::eventFilter(QObject* watched, QEvent* e) {
  const int i = IndexOf(watched);
  if (i < 0) return Form::eventFilter(watched, e);
  ui::TextBox* t = txtTime[static_cast<size_t>(i)];
  if (e->type() == QEvent::FocusIn) {
    focusIndex = i;
    bUpdating = true;
    VScroll.setValue(kScrollMax - t->text().toInt());
    bUpdating = false;
  } else if (e->type() == QEvent::FocusOut) {
    if (focusIndex == i) focusIndex = -1;
    Reformat(i);
  } else if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if (!t->text().isEmpty()) {
      prevText = t->text();
      prevSelStart = t->cursorPosition();
    }
    if (k->key() == Qt::Key_Up) {
      if (VScroll.value() > VScroll.minimum()) VScroll.setValue(VScroll.value() - 1);
      return true;
    }
    if (k->key() == Qt::Key_Down) {
      if (VScroll.value() < VScroll.maximum()) VScroll.setValue(VScroll.value() + 1);
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Reformat(i);
      cmdSet_Click();
      t->selectAll();
      return true;
    }
  }
  return Form::eventFilter(watched, e);
}

void frmAdvSetPos::cmdSet_Click() {
  if (host_.isPage() || host_.seeking()) return;
  if (host_.playing()) host_.pause();
  for (int i = 0; i < 4; ++i) {
    ui::TextBox* t = txtTime[static_cast<size_t>(i)];
    if (t->text().isEmpty()) {
      const QSignalBlocker quiet(*t);
      t->setText(Formatted(i, 0));
    }
  }
  const int32_t target = Target();
  if (target < host_.slideEnd()) {
    host_.seekTo(target);
  } else {
    ui::MsgBox("Out of range!");
    ResetTxtTime();
  }
}
