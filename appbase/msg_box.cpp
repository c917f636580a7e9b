#include "appbase/msg_box.h"

#include <QGuiApplication>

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
  MessageBoxRequest.Title = Title;
  MessageBoxRequest.Message = Message;
  MessageBoxRequest.Width = Width;
  MessageBoxRequest.Height = Height;
  MessageBoxRequest.ShowPrompt = ShowPrompt;
  MessageBoxRequest.Buttons = Buttons;
  MessageBoxRequest.PromptCaption = PromptCaption;

  // The default arrow over whatever pointer the caller showed (an hourglass).
  frmMsgBox& box = MsgBoxForm();  // makes the application when there is none
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  MessageBoxRequest.Layered = Layered;
  box.Show(Modal == 1);
  QGuiApplication::restoreOverrideCursor();

  PromptChecked = MessageBoxRequest.PromptChecked;
  return MessageBoxRequest.Result;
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
