#include "appbase/frmMsgBox.h"

#include <QGuiApplication>
#include <QScreen>

#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/keys.h"

namespace {

// The frame of a fixed dialog around its client area (3-pixel borders and
// the caption), so that the caller's window size holds as designed.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 29;
// Designed control sizes in twips.
constexpr int kButtonWidthTw = 1215;
constexpr int kButtonHeightTw = 375;

// Boxes open now; MsgBoxShowing is true while there is one.
int g_openBoxes = 0;

std::string WithLineBreaks(std::string s) {
  for (size_t p = 0; (p = s.find("\\n", p)) != std::string::npos; p += 2) s.replace(p, 2, "\r\n");
  return s;
}

}  // namespace

frmMsgBox::frmMsgBox()
    : Form("frmMsgBox"),
      Picture1(this, "Picture1"),
      lMsg(this, "lMsg", "UniLabel", &Picture1),
      cmdOK(this, "cmdOK", "UniButton"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      chkPrompt(this, "chkPrompt", "UniCheck") {
  lMsg.SetUseMnemonic(false);  // messages may name files
  // Fixed dialog without minimise and maximise, not in the task bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui::SetBackColor(&Picture1, ui::RGB(255, 255, 255));
  cmdOK.SetCaption("OK");
  cmdCancel.SetCaption("Cancel");
  chkPrompt.SetCaption("Don't prompt this dialog next time");
  ui::SetForeColor(&chkPrompt, ui::RGB(0, 128, 128));
  const int bw = ui::TwipsToPixelsX(kButtonWidthTw), bh = ui::TwipsToPixelsY(kButtonHeightTw);
  cmdOK.resize(bw, bh);
  cmdCancel.resize(bw, bh);
  chkPrompt.resize(bw * 3, bh);
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
}

void frmMsgBox::KeepOwnRequestUntilUnloaded(const modMsgBox::MessageBoxRequestRecord& request) {
  ownRequest_ = request;
  req_ = &ownRequest_;
  deleteWhenUnloaded_ = true;
}

void frmMsgBox::Form_Load() {
  auto& req = *req_;
  if (!counted_) ++g_openBoxes;
  counted_ = true;
  modMsgBox::MsgBoxShowing = true;
  closeAllowed_ = false;
  modLanguage::LoadFormLang(this);
  modAPI::EnableCloseButton(this, false);
  req.Result = ui::vbOK;
  SetCaption(req.Title);

  const int mx = 10, my = 10;
  resize(std::max(1, req.Width + 10 - kFrameWidth), std::max(1, req.Height + 30 - kFrameHeight));
  const int cw = width(), ch = height();
  cmdCancel.move(cw - cmdCancel.width() - mx, ch - cmdCancel.height() - my);
  cmdOK.move(cmdCancel.x() - cmdOK.width() - mx, cmdCancel.y());
  chkPrompt.move(mx, cmdCancel.y());
  chkPrompt.resize(std::max(1, cmdOK.x() - 2 * mx), chkPrompt.height());
  lMsg.setGeometry(2 * mx, 3 * my, std::max(0, cw - 4 * mx), std::max(0, cmdOK.y() - 3 * my - 2 * my));
  lMsg.SetCaption(WithLineBreaks(req.Message));
  Picture1.setGeometry(0, 0, cw, std::max(0, cmdOK.y() - my));

  if (!req.PromptCaption.empty()) chkPrompt.SetCaption(req.PromptCaption);
  chkPrompt.setVisible(req.ShowPrompt);
  chkPrompt.SetValue(0);

  cmdCancel.setVisible(true);
  if (req.Buttons == 0) {
    cmdOK.move(cmdCancel.pos());
    cmdCancel.setVisible(false);
  } else if (req.Buttons == ui::vbYesNo) {
    cmdOK.SetCaption(modLanguage::GetLangText("frmMsgBox", "cmdYes", "Yes"));
    cmdCancel.SetCaption(modLanguage::GetLangText("frmMsgBox", "cmdNo", "No"));
  }

  // The layered style at full opacity, then on top without moving.
  if (req.Layered) setWindowOpacity(1.0);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
}

void frmMsgBox::cmdOK_Click() {
  req_->Result = req_->Buttons == ui::vbYesNo ? ui::vbYes : ui::vbOK;
  closeAllowed_ = true;
  Unload();
}

void frmMsgBox::cmdCancel_Click() {
  req_->Result = req_->Buttons == ui::vbYesNo ? ui::vbNo : ui::vbCancel;
  closeAllowed_ = true;
  Unload();
}

void frmMsgBox::Form_QueryUnload(bool& cancel, ui::UnloadMode) {
  // The title bar, Esc and the system cannot close it: only the buttons.
  if (!closeAllowed_) cancel = true;
}

void frmMsgBox::Form_Unload(bool&) {
  req_->PromptChecked = chkPrompt.Value() == 1;
  if (counted_) --g_openBoxes;
  counted_ = false;
  modMsgBox::MsgBoxShowing = g_openBoxes > 0;
  if (deleteWhenUnloaded_) deleteLater();
}

void frmMsgBox::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode == ui::vbKeyEscape) {
    Unload(ui::UnloadMode::FormControlMenu);  // refused unless a button allowed it
    handled = true;
  }
}

frmMsgBox& MsgBoxForm() {
  static frmMsgBox* form = new frmMsgBox;  // lives as long as the program
  return *form;
}
