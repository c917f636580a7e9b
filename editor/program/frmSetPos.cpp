#include "editor/program/frmSetPos.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <cmath>

#include "appbase/language.h"
#include "editor/program/editor_rules.h"
#include "plat/ui/dialogs.h"

namespace setPosRules {

std::string PadTimeField(int value, int maxLength) {
  std::string s = std::to_string(value);
  if (value < 10 && maxLength == 2) s = "0" + s;
  return s;
}

namespace {
// The whole part of a field's number; empty or too long texts count as 0.
long FieldNumber(const std::string& t) {
  if (t.empty() || t.size() > 9) return 0;
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  return std::stol(t);
}
}  // namespace

int32_t FieldsToPos(double start, const std::array<std::string, 4>& f) {
  const double pos = start + FieldNumber(f[0]) * 3600000.0 + FieldNumber(f[1]) * 60000.0 +
                     FieldNumber(f[2]) * 1000.0 + FieldNumber(f[3]) * 100.0;
  const auto p = static_cast<int32_t>(std::llround(pos));
  // A typed position not on the 64 ms grid goes up to the next step.
  return editorRules::RoundUp64(p);
}

std::array<int, 4> OffsetFields(int32_t pos, double start) {
  const float offset = static_cast<float>((pos - start) / 1000.0);
  const auto whole = static_cast<long>(std::floor(offset));
  std::array<int, 4> r{};
  r[0] = static_cast<int>(whole / 3600);
  r[1] = static_cast<int>((whole / 60) % 60);
  r[2] = static_cast<int>(whole % 60);
  r[3] = static_cast<int>(static_cast<long>(std::floor(offset * 10.0f)) % 10);
  for (int& v : r) v = std::max(v, 0);
  return r;
}

}  // namespace setPosRules

using setPosRules::PadTimeField;

namespace {
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmSetPos", key, def); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
long Number(const std::string& t) {
  if (t.empty() || t.size() > 9) return 0;
  return std::stol(t);
}
double ToDouble(const std::string& s) {
  try {
    return std::stod(s);
  } catch (...) {
    return 0;
  }
}
}  // namespace

frmSetPos::frmSetPos(QWidget* owner)
    : Form("frmSetPos", owner),
      VScroll(Qt::Vertical),
      cmdSet(this, "cmdSet"),
      picBack(this, "picBack"),
      Label1(this, "Label1", "Label", &picBack),
      Label2(this, "Label2", "Label", &picBack),
      Label3(this, "Label3", "Label", &picBack) {
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  picBack.setAutoFillBackground(true);
  QPalette pal = picBack.palette();
  pal.setColor(QPalette::Window, Qt::white);
  picBack.setPalette(pal);
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  const char* design[4] = {"0", "00", "00", "0"};
  for (int i = 0; i < 4; ++i) {
    auto* e = new QLineEdit(&picBack);
    e->setObjectName(QString("txtTime_%1").arg(i));
    e->setMaxLength(kMaxLength[i]);
    e->setValidator(digits);
    e->setText(design[i]);
    e->setAlignment(Qt::AlignCenter);
    e->setFrame(false);
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, [this, i] { txtTime_Change(i); });
    txtTime[i] = e;
  }
  Label1.SetCaption(":");
  Label2.SetCaption(":");
  Label3.SetCaption(".");
  VScroll.setParent(this);
  VScroll.setRange(0, 32767);
  VScroll.setSingleStep(1);
  VScroll.setPageStep(1);
  VScroll.setFocusPolicy(Qt::NoFocus);
  connect(&VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
  cmdSet.OnClick = [this] { cmdSet_Click(); };
  tmrSetFocus.setSingleShot(true);
  tmrSetFocus.setInterval(100);
  connect(&tmrSetFocus, &QTimer::timeout, this, [this] {
    // A tool window is not activated by showing it; the typing goes here.
    activateWindow();
    raise();
    SelectAll(2);
    txtTime[2]->setFocus();
  });
}

void frmSetPos::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmSetPos", "Set Position"));
  cmdSet.SetCaption(Lang("cmdSet", "Set"));
  // Design: about 2745 x 570 twips; laid out from the font so that
  // the fields read h:mm:ss.t.
  const QFontMetrics fm(font());
  const int h = fm.height() + 8;
  const int digit = fm.horizontalAdvance('0');
  int x = 4;
  ui::Label* seps[3] = {&Label1, &Label2, &Label3};
  for (int i = 0; i < 4; ++i) {
    const int w = digit * kMaxLength[i] + 8;
    txtTime[i]->setGeometry(x, 2, w, h - 4);
    x += w;
    if (i < 3) {
      const int sw = fm.horizontalAdvance(':') + 4;
      seps[i]->setGeometry(x, 2, sw, h - 4);
      seps[i]->SetAlignment(2);
      x += sw;
    }
  }
  x += 4;
  picBack.setGeometry(6, 6, x, h);
  VScroll.setGeometry(6 + x + 2, 6, 16, h);
  const int bw = std::max(cmdSet.sizeHint().width(), 60);
  cmdSet.setGeometry(6 + x + 24, 5, bw, h + 2);
  setFixedSize(6 + x + 24 + bw + 6, h + 12);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  FocusIndex = -1;
  FieldMax = {9, 59, 59, 9};
  ResetTxtTime();
  tmrSetFocus.start();
}

void frmSetPos::ResetTxtTime() {
  bResetting = true;
  try {
    const double start = ToDouble(host.CurrentStart ? host.CurrentStart() : "0");
    const int32_t pos = host.PlayerPos ? host.PlayerPos() : 0;
    const auto f = setPosRules::OffsetFields(pos, start);
    for (int i = 0; i < 4; ++i) txtTime[i]->setText(QString::fromStdString(PadTimeField(f[i], kMaxLength[i])));
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "ResetTxtTime");
  }
  bResetting = false;
}

static std::array<std::string, 4> FieldsOf(const std::array<QLineEdit*, 4>& t) {
  return {Text(t[0]), Text(t[1]), Text(t[2]), Text(t[3])};
}

void frmSetPos::cmdSet_Click() {
  const std::string start = host.CurrentStart ? host.CurrentStart() : "-1";
  if (start == "-1" || (host.Seeking && host.Seeking())) return;
  if (host.Playing && host.Playing() && host.cmdPlay_Click) host.cmdPlay_Click();
  bResetting = true;  // the filling below is no typing
  for (int i = 0; i < 4; ++i)
    if (txtTime[i]->text().isEmpty()) txtTime[i]->setText(QString::fromStdString(PadTimeField(0, kMaxLength[i])));
  bResetting = false;
  const int32_t pos = setPosRules::FieldsToPos(ToDouble(start), FieldsOf(txtTime));
  const double end = ToDouble(host.CurrentEnd ? host.CurrentEnd() : "0");
  if (end > pos) {
    m_bOwnSeek = IndexOf(focusWidget()) >= 0;
    if (host.zqSeekTo) host.zqSeekTo(pos);
    if (isEnabled()) m_bOwnSeek = false;  // no seek started
  } else {
    ui::MsgBox("Out of range!", ui::vbOKOnly);
    ResetTxtTime();
  }
}

bool frmSetPos::Acceptable(int i, const std::string& text) const {
  if (Number(text) > FieldMax[i]) return false;
  auto f = FieldsOf(txtTime);
  f[i] = text;
  const double start = ToDouble(host.CurrentStart ? host.CurrentStart() : "0");
  const double end = ToDouble(host.CurrentEnd ? host.CurrentEnd() : "0");
  return end > setPosRules::FieldsToPos(start, f);
}

void frmSetPos::SetField(int i, const std::string& text, int caret) {
  const bool was = bResetting;
  bResetting = true;
  txtTime[i]->setText(QString::fromStdString(text));
  if (caret >= 0) txtTime[i]->setCursorPosition(caret);
  bResetting = was;
}

void frmSetPos::txtTime_Change(int i) {
  if (bResetting) return;
  const std::string t = Text(txtTime[i]);
  if (t.empty()) return;
  bUpdating = true;
  if (!Acceptable(i, t)) SetField(i, SavedText, SavedSelStart);
  const std::string now = Text(txtTime[i]);
  if (!now.empty()) VScroll.setValue(VScroll.maximum() - static_cast<int>(Number(now)));
  bUpdating = false;
}

bool frmSetPos::txtTime_KeyDown(int i, int key) {
  if (FocusIndex >= 0 && !txtTime[FocusIndex]->text().isEmpty()) {
    SavedText = Text(txtTime[i]);
    SavedSelStart = txtTime[i]->cursorPosition();
  }
  if (key == Qt::Key_Up) {
    if (VScroll.value() > VScroll.minimum()) VScroll.setValue(VScroll.value() - VScroll.singleStep());
    return true;
  }
  if (key == Qt::Key_Down) {
    if (VScroll.value() < VScroll.maximum()) VScroll.setValue(VScroll.value() + VScroll.singleStep());
    return true;
  }
  return false;
}

void frmSetPos::PadOrRefill(int i) {
  const std::string t = Text(txtTime[i]);
  if (!t.empty() && static_cast<int>(t.size()) < kMaxLength[i])
    SetField(i, PadTimeField(static_cast<int>(Number(t)), kMaxLength[i]));
  else if (t.empty())
    SetField(i, PadTimeField(VScroll.maximum() - VScroll.value(), kMaxLength[i]));
}

void frmSetPos::SelectAll(int i) { txtTime[i]->setSelection(0, kMaxLength[i]); }

void frmSetPos::txtTime_Enter(int i) {
  PadOrRefill(i);
  cmdSet_Click();
  SelectAll(i);
}

void frmSetPos::VScroll_Change() {
  if (bUpdating || FocusIndex < 0) return;
  const int i = FocusIndex;
  if (!txtTime[i]->text().isEmpty()) {
    SavedText = Text(txtTime[i]);
    SavedSelStart = txtTime[i]->cursorPosition();
  }
  const std::string candidate = PadTimeField(VScroll.maximum() - VScroll.value(), kMaxLength[i]);
  // The field's change event checks the number; a text longer than the
  // field (10 in a one-digit field) is refused the same way, before Qt
  // would cut it to the field's length.
  if (static_cast<int>(candidate.size()) > kMaxLength[i] || !Acceptable(i, candidate)) {
    bUpdating = true;
    SetField(i, SavedText, SavedSelStart);
    if (!SavedText.empty()) VScroll.setValue(VScroll.maximum() - static_cast<int>(Number(SavedText)));
    bUpdating = false;
  } else {
    txtTime[i]->setText(QString::fromStdString(candidate));
  }
  SelectAll(i);
  txtTime[i]->setFocus();
}

void frmSetPos::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && isEnabled() && m_bOwnSeek) {
    m_bOwnSeek = false;
    if (isVisible()) {
      activateWindow();
      txtTime[m_nLastFocus]->setFocus();
      SelectAll(m_nLastFocus);
    }
  }
  Form::changeEvent(event);
}

int frmSetPos::IndexOf(QObject* o) const {
  for (int i = 0; i < 4; ++i)
    if (txtTime[i] == o) return i;
  return -1;
}

bool frmSetPos::eventFilter(QObject* watched, QEvent* event) {
  const int i = IndexOf(watched);
  if (i < 0) return Form::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        txtTime_Enter(i);
        return true;
      }
      if (txtTime_KeyDown(i, k->key())) return true;
      break;
    }
    case QEvent::FocusIn:
      FocusIndex = i;
      m_nLastFocus = i;
      bUpdating = true;
      VScroll.setValue(VScroll.maximum() - static_cast<int>(Number(Text(txtTime[i]))));
      bUpdating = false;
      break;
    case QEvent::FocusOut:
      if (FocusIndex == i) FocusIndex = -1;
      PadOrRefill(i);
      break;
    default:
      break;
  }
  return Form::eventFilter(watched, event);
}
