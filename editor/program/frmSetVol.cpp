#include "editor/program/frmSetVol.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "editor/program/frmEditor.h"
#include "editor/program/tool_rules.h"

namespace {
constexpr int kMax = 9999;
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmSetVol", key, def); }
}  // namespace

frmSetVol::frmSetVol(QWidget* owner)
    : Form("frmSetVol", owner),
      cmdSet(this, "cmdSet"),
      picBack(this, "picBack"),
      lPct(this, "lPct", "Label", &picBack),
      VScroll(Qt::Vertical) {
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  picBack.setAutoFillBackground(true);
  QPalette pal = picBack.palette();
  pal.setColor(QPalette::Window, Qt::white);
  picBack.setPalette(pal);
  txtVolPct.setParent(&picBack);
  txtVolPct.setObjectName("txtVolPct");
  txtVolPct.setAccessibleName("Volume");
  txtVolPct.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
  txtVolPct.setText("100");
  txtVolPct.setAlignment(Qt::AlignRight);
  txtVolPct.setFrame(false);
  txtVolPct.installEventFilter(this);
  connect(&txtVolPct, &QLineEdit::textChanged, this, [this] { txtVolPct_Change(); });
  VScroll.setParent(this);
  VScroll.setRange(0, kMax);
  VScroll.setSingleStep(25);
  VScroll.setPageStep(100);
  VScroll.setFocusPolicy(Qt::NoFocus);
  connect(&VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
  cmdSet.OnClick = [this] { cmdSet_Click(); };
  tmrInit.setSingleShot(true);
  tmrInit.setInterval(100);
  connect(&tmrInit, &QTimer::timeout, this, [this] {
    activateWindow();
    raise();
    SelectAllAndFocus();
  });
}

void frmSetVol::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmSetVol", "Set Volume"));
  cmdSet.SetCaption(Lang("cmdSet", "Set"));
  lPct.SetCaption("%");
  const QFontMetrics fm(font());
  const int h = fm.height() + 8;
  const int fieldW = fm.horizontalAdvance("99999") + 8;
  const int pctW = fm.horizontalAdvance("%") + 6;
  txtVolPct.setGeometry(4, 2, fieldW, h - 4);
  lPct.setGeometry(4 + fieldW, 2, pctW, h - 4);
  const int x = 4 + fieldW + pctW + 2;
  picBack.setGeometry(6, 6, x, h);
  VScroll.setGeometry(6 + x + 2, 6, 16, h);
  const int bw = std::max(cmdSet.sizeHint().width(), 60);
  cmdSet.setGeometry(6 + x + 24, 5, bw, h + 2);
  setFixedSize(6 + x + 24 + bw + 6, h + 12);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ShowVolume();
  tmrInit.start();
}

void frmSetVol::ShowVolume() { txtVolPct.setText(QString::number(modEditorState::nVolPercent)); }

void frmSetVol::SelectAllAndFocus() {
  txtVolPct.selectAll();
  txtVolPct.setFocus();
}

void frmSetVol::SaveField() {
  if (txtVolPct.text().isEmpty()) return;
  SavedText = txtVolPct.text().toStdString();
  SavedSelStart = txtVolPct.cursorPosition();
}

void frmSetVol::txtVolPct_Change() {
  const std::string t = txtVolPct.text().toStdString();
  if (t.empty()) return;
  bUpdating = true;
  if (!toolRules::ParseVolPercent(t)) {
    // A fifth digit (10000 or more) brings back the text before it.
    txtVolPct.setText(QString::fromStdString(SavedText));
    txtVolPct.setCursorPosition(SavedSelStart);
  }
  if (const auto v = toolRules::ParseVolPercent(txtVolPct.text().toStdString())) VScroll.setValue(kMax - *v);
  bUpdating = false;
}

void frmSetVol::VScroll_Change() {
  if (bUpdating) return;
  SaveField();
  txtVolPct.setText(QString::number(kMax - VScroll.value()));
  SelectAllAndFocus();
}

void frmSetVol::cmdSet_Click() {
  if (bSetting || (host.Seeking && host.Seeking())) return;
  bSetting = true;
  const bool wasPlaying = host.Playing && host.Playing();
  if (wasPlaying && host.cmdPlay_Click) host.cmdPlay_Click();
  const auto v = toolRules::ParseVolPercent(txtVolPct.text().toStdString());
  if (!v) {
    ShowVolume();
    bSetting = false;
    return;
  }
  modEditorState::nVolPercent = *v;
  if (host.zqSeekTo) host.zqSeekTo(host.PlayerPos ? host.PlayerPos() : 0);
  // The player reports the seek's end through an event; waited for 30 s at most.
  appbase::PolledJob seek;
  seek.position = [this] { return host.Seeking && host.Seeking() ? 0 : -1; };
  seek.intervalMs = 100;
  seek.stallLimitMs = 30000;
  appbase::WaitForJob(seek);
  bSetting = false;
  if (wasPlaying) {
    if (host.cmdPlay_Click) host.cmdPlay_Click();
  } else {
    Unload();
  }
}

bool frmSetVol::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &txtVolPct) return Form::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      SaveField();
      if (k->key() == Qt::Key_Up) {
        VScroll.setValue(std::max(VScroll.value() - VScroll.singleStep(), VScroll.minimum()));
        return true;
      }
      if (k->key() == Qt::Key_Down) {
        VScroll.setValue(std::min(VScroll.value() + VScroll.singleStep(), VScroll.maximum()));
        return true;
      }
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (txtVolPct.text().isEmpty()) txtVolPct.setText(QString::number(kMax - VScroll.value()));
        SelectAllAndFocus();
        cmdSet_Click();
        return true;
      }
      break;
    }
    case QEvent::FocusIn:
      if (const auto v = toolRules::ParseVolPercent(txtVolPct.text().toStdString())) {
        bUpdating = true;
        VScroll.setValue(kMax - *v);
        bUpdating = false;
      }
      break;
    case QEvent::FocusOut:
      if (txtVolPct.text().isEmpty()) {
        bUpdating = true;
        txtVolPct.setText(QString::number(kMax - VScroll.value()));
        bUpdating = false;
      }
      break;
    default:
      break;
  }
  return Form::eventFilter(watched, event);
}
