#include "appbase/msg_box.h"

#include <QGuiApplication>

#include <memory>

#include "appbase/frmMsgBox.h"
#include "appbase/frmMsgLink.h"
#include "appbase/language.h"

namespace modMsgBox {

int32_t ShowMessageBox(const std::string& Message, bool& PromptChecked, int32_t& Buttons, std::string& Title,
                       int32_t& Width, int32_t& Height, bool ShowPrompt, bool Layered, int16_t Modal,
                       const std::string& PromptCaption) {
  if (Title.empty()) Title = modLanguage::kProductName;
  if (Width == 0) {
    Width = 400;
    Height = 120;
  }
  // The one box serves one call at a time with the program-wide request.  A
  // call while it is open (from a handler of another box, or beside a
  // modeless one) gets a box and a request of its own, so that neither
  // answers with the other's buttons.
  frmMsgBox& shared = MsgBoxForm();  // makes the application when there is none
  MessageBoxRequestRecord ownRequest;
  MessageBoxRequestRecord* req = &MessageBoxRequest;
  std::unique_ptr<frmMsgBox> ownBox;
  frmMsgBox* box = &shared;
  if (shared.IsLoaded()) {
    ownBox = std::make_unique<frmMsgBox>();
    box = ownBox.get();
    req = &ownRequest;
  }
  req->Title = Title;
  req->Message = Message;
  req->Width = Width;
  req->Height = Height;
  req->ShowPrompt = ShowPrompt;
  req->Buttons = Buttons;
  req->PromptCaption = PromptCaption;

  // The default arrow over whatever pointer the caller showed (an hourglass).
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  req->Layered = Layered;
  if (ownBox && Modal == 1) {
    ownBox->SetRequest(req);
  } else if (ownBox) {
    // A modeless box outlives this call: it keeps a copy of its request and
    // goes when it is closed.
    ownBox->KeepOwnRequestUntilUnloaded(*req);
    box = ownBox.release();
  }
  box->Show(Modal == 1);
  QGuiApplication::restoreOverrideCursor();

  PromptChecked = req->PromptChecked;
  return req->Result;
}

void ShowLinkMsg(const std::string& Message, const std::string& Link, const std::string& Title, int32_t Width,
                 int32_t Height) {
  LinkMsgText = Message;
  LinkMsgLink = Link;
  LinkMsgTitle = Title.empty() ? std::string(modLanguage::kProductName) : Title;
  LinkMsgWidth = Width;
  LinkMsgHeight = Height;
  frmMsgLink form;
  form.Show(true);
}

}  // namespace modMsgBox
