#include "audioeditor/widgets/frmWaveSegVol.h"

#include <QKeyEvent>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <cmath>

#include "appbase/language.h"
#include "plat/ui/dialogs.h"

namespace {
constexpr int kMax = 9999;
}

frmWaveSegVol::frmWaveSegVol(int32_t& segVolPercent)
    : Form("frmWaveSegVol"),
      txtVolPct(this, "txtVolPct", "UniTextBox"),
      lPct(this, "lPct"),
      VScroll(Qt::Vertical, this),
      cmdOK(this, "cmdOK"),
      tmrInit(this, "tmrInit", 100, false),
      segVolPercent_(segVolPercent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("Set Volume");
  setFixedSize(190, 74);
  txtVolPct.setGeometry(12, 12, 80, 24);
  txtVolPct.setAccessibleName("Volume");
  // Digits only: the rules below rely on an empty text or a number.
  txtVolPct.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), &txtVolPct));
  lPct.setGeometry(94, 12, 16, 24);
  VScroll.setGeometry(112, 10, 17, 28);
  VScroll.setRange(0, kMax);
  VScroll.setSingleStep(25);
  VScroll.setPageStep(100);
  VScroll.setAccessibleName("Volume steps");
  cmdOK.setGeometry(12, 42, 117, 24);
  cmdOK.SetCaption("OK");
  cmdOK.setAutoDefault(false);
  txtVolPct.installEventFilter(this);
  connect(&txtVolPct, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  connect(&VScroll, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  tmrInit.OnTimer = [this] {
    tmrInit.SetEnabled(false);
    activateWindow();
    txtVolPct.selectAll();
    txtVolPct.setFocus();
  };
}

void frmWaveSegVol::Form_Load() {
  modLanguage::LoadFormLang(this);
  lPct.SetCaption("%");
  if (const QScreen* sc = screen()) move(sc->availableGeometry().center() - rect().center());
  txtVolPct.setText(QString::number(segVolPercent_));
  tmrInit.SetEnabled(true);
}

void frmWaveSegVol::TextChanged() {
  const QString text = txtVolPct.text();
  if (text.isEmpty()) return;
  bUpdating_ = true;
  if (text.toLongLong() > kMax) {
    const QSignalBlocker quiet(txtVolPct);
    txtVolPct.setText(prevText_);
    txtVolPct.setCursorPosition(prevSelStart_);
  }
  if (!txtVolPct.text().isEmpty()) VScroll.setValue(kMax - txtVolPct.text().toInt());
  bUpdating_ = false;
}

void frmWaveSegVol::ScrollChanged() {
  if (bUpdating_) return;
  if (!txtVolPct.text().isEmpty()) {
    prevText_ = txtVolPct.text();
    prevSelStart_ = txtVolPct.cursorPosition();
  }
  txtVolPct.setText(QString::number(kMax - VScroll.value()));
  txtVolPct.selectAll();
  txtVolPct.setFocus();
}

void frmWaveSegVol::FillFromScroll() {
  if (txtVolPct.text().isEmpty()) {
    const QSignalBlocker quiet(txtVolPct);
    txtVolPct.setText(QString::number(kMax - VScroll.value()));
  }
}

// The box goes before the rest of the dialog: its last focus change must
// not reach the filter.
frmWaveSegVol::~frmWaveSegVol() { txtVolPct.removeEventFilter(this); }

bool frmWaveSegVol::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &txtVolPct) return Form::eventFilter(watched, e);
  if (e->type() == QEvent::FocusIn) {
    bUpdating_ = true;
    VScroll.setValue(kMax - txtVolPct.text().toInt());
    bUpdating_ = false;
  } else if (e->type() == QEvent::FocusOut) {
    FillFromScroll();
  } else if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if (!txtVolPct.text().isEmpty()) {
      prevText_ = txtVolPct.text();
      prevSelStart_ = txtVolPct.cursorPosition();
    }
    if (k->key() == Qt::Key_Up) {
      VScroll.setValue(std::max(0, VScroll.value() - 25));
      return true;
    }
    if (k->key() == Qt::Key_Down) {
      VScroll.setValue(std::min(kMax, VScroll.value() + 25));
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      FillFromScroll();
      txtVolPct.selectAll();
      txtVolPct.setFocus();
      cmdOK_Click();
      return true;
    }
  }
  return Form::eventFilter(watched, e);
}

void frmWaveSegVol::cmdOK_Click() {
  bool ok = false;
  const double v = txtVolPct.text().toDouble(&ok);
  if (!ok) {
    ui::MsgBox("Invalid input value!");
    return;
  }
  segVolPercent_ = static_cast<int32_t>(std::nearbyint(v));
  Unload();
}
