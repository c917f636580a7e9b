#include "appbase/frmMsgLink.h"

#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "plat/base/debug_out.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"

namespace {

constexpr int kLabelHeightTw = 255;
constexpr uint32_t kBlue = ui::RGB(0, 0, 255);
constexpr uint32_t kRed = ui::RGB(255, 0, 0);

}  // namespace

frmMsgLink::frmMsgLink()
    : Form("frmMsgLink"),
      Picture1(this, "Picture1"),
      lMsg(this, "lMsg", "UniLabel", &Picture1),
      lLink(this, "lLink", "UniLabel", &Picture1),
      cmdOK(this, "cmdOK") {
  lMsg.SetUseMnemonic(false);  // the caller's message and address, as they are
  lLink.SetUseMnemonic(false);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui::SetBackColor(&Picture1, ui::RGB(255, 255, 255));
  MoveTw(0, 0, kDesignWidthTw, kDesignHeightTw);
  ui::MoveTw(&lMsg, 160, 0, 0, kLabelHeightTw);
  ui::MoveTw(&lLink, 160, 0, 0, kLabelHeightTw);
  lLink.setCursor(Qt::PointingHandCursor);
  cmdOK.resize(ui::TwipsToPixelsX(1215), ui::TwipsToPixelsY(375));
  cmdOK.OnClick = [this] { Unload(); };
  lLink.OnClick = [this] { lLink_Click(); };
  lLink.OnMouseMove = [this](int, int) { SetLinkHot(true); };
  lMsg.OnMouseMove = [this](int, int) { SetLinkHot(false); };
  Picture1.OnMouseMove = [this](int, int) { SetLinkHot(false); };
  OnMouseMove = [this](int, int) { SetLinkHot(false); };
}

void frmMsgLink::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(modMsgBox::LinkMsgTitle);
  if (modMsgBox::LinkMsgWidth != 0) MoveTw(LeftTw(), TopTw(), modMsgBox::LinkMsgWidth, HeightTw());
  if (modMsgBox::LinkMsgHeight != 0) MoveTw(LeftTw(), TopTw(), WidthTw(), modMsgBox::LinkMsgHeight);
  cmdOK.SetCaption(modLanguage::GetLangText("frmMsgBox", "cmdOK", "OK"));

  const int panelW = WidthTw() - 84, panelH = HeightTw() - 1048;
  ui::MoveTw(&Picture1, 0, 0, panelW, panelH);
  lMsg.SetCaption(modMsgBox::LinkMsgText);
  ui::MoveTw(&lMsg, 160, panelH / 2 - kLabelHeightTw, panelW - 320, kLabelHeightTw);
  lLink.SetCaption(modMsgBox::LinkMsgLink);
  ui::MoveTw(&lLink, 160, ui::TopTw(&lMsg) + ui::HeightTw(&lMsg) + kLabelHeightTw / 2, panelW - 320, kLabelHeightTw);
  // The button under the panel, at the right.
  cmdOK.move(width() - cmdOK.width() - ui::TwipsToPixelsX(120),
             Picture1.height() + std::max(0, (height() - Picture1.height() - cmdOK.height()) / 2));
  SetLinkHot(false);
}

void frmMsgLink::SetLinkHot(bool hot) { ui::SetForeColor(&lLink, hot ? kRed : kBlue); }

void frmMsgLink::lLink_Click() {
  // The desktop's handler with the link as one argument; only web and file
  // links are opened.
  std::string error;
  if (!plat::ShellOpen(modMsgBox::LinkMsgLink, false, &error))
    plat::DebugOutput("frmMsgLink", "%s\n", error.c_str());
  Unload();
}
