#pragma once
// The plain message box of the shared procedures ("Move File Error: ...",
// the disk-space question).  The programs' message-box service installs
// itself as the handler; tests answer through their own handler.
#include <functional>
#include <string>
#include <string_view>

namespace appbase {

// Button sets and answers with the platform's numbers.
enum MsgButtons { kMsgOk = 0, kMsgOkCancel = 1, kMsgYesNo = 4, kMsgRetryCancel = 5 };
enum MsgAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerRetry = 4, kAnswerYes = 6, kAnswerNo = 7 };

using MessageHandler = std::function<int(std::string_view text, std::string_view title, int buttons)>;

// Replaces the handler; an empty one restores the default (a Qt message box
// when a Qt application runs, else the text on stderr and the safe answer:
// OK, Cancel or No).
void SetMessageHandler(MessageHandler handler);
int ShowMessage(std::string_view text, std::string_view title = "", int buttons = kMsgOk);

}  // namespace appbase
