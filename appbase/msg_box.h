#pragma once
// The suite's own message box and the link message: the request record the
// box reads when it loads and writes when it closes, and the procedures that
// fill it and show the box.
#include <cstdint>
#include <string>

namespace modMsgBox {

struct MessageBoxRequestRecord {
  std::string Message;         // "\n" (backslash, n) becomes a line break
  std::string Title;
  bool PromptChecked = false;  // out: the prompt check box was ticked
  int32_t Buttons = 0;         // 0 OK; 4 Yes and No; else OK and Cancel
  int32_t Result = 1;          // out: 1 OK, 2 Cancel, 6 Yes, 7 No
  int32_t Width = 0;           // pixels; the window is 10 wider and 30 higher
  int32_t Height = 0;
  bool ShowPrompt = false;
  std::string PromptCaption;   // used when not empty
  bool Layered = false;
};

// The program-wide request, the one of the shared box (UI thread only).
inline MessageBoxRequestRecord MessageBoxRequest;
// True while a frmMsgBox is open.
inline bool MsgBoxShowing = false;

// Fills the request (an empty Title becomes "Quorvel", a Width of 0 becomes
// 400 x 120, both also in the caller's variables), shows frmMsgBox modally
// (Modal 1) or not (0), and returns the pressed button (vbOK at once when
// not modal).  PromptChecked receives the request's check-box state.  A
// call while a box is open shows a box of its own with its own request; a
// modal one returns when that box closes.
int32_t ShowMessageBox(const std::string& Message, bool& PromptChecked, int32_t& Buttons, std::string& Title,
                       int32_t& Width, int32_t& Height, bool ShowPrompt, bool Layered, int16_t Modal,
                       const std::string& PromptCaption);

// Values of the link message (sizes in twips; 0 keeps the designed size).
inline std::string LinkMsgText;
inline std::string LinkMsgLink;
inline std::string LinkMsgTitle;
inline int32_t LinkMsgWidth = 0;
inline int32_t LinkMsgHeight = 0;

// Stores the values (an empty Title becomes "Quorvel") and shows frmMsgLink
// modally.
void ShowLinkMsg(const std::string& Message, const std::string& Link, const std::string& Title, int32_t Width,
                 int32_t Height);

}  // namespace modMsgBox
