#include "appbase/user_message.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "appbase/language.h"

namespace appbase {
namespace {

MessageHandler g_handler;

int SafeAnswer(int buttons) {
  switch (buttons) {
    case kMsgOkCancel:
    case kMsgRetryCancel:
      return kAnswerCancel;
    case kMsgYesNo:
      return kAnswerNo;
    default:
      return kAnswerOk;
  }
}

int DefaultHandler(std::string_view text, std::string_view title, int buttons) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return SafeAnswer(buttons);
  }
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == kMsgOkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == kMsgYesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == kMsgRetryCancel) set = QMessageBox::Retry | QMessageBox::Cancel;
  QString caption = title.empty() ? QString(modLanguage::kProductName) : QString::fromUtf8(title.data(), title.size());
  QMessageBox box(QMessageBox::NoIcon, caption, QString::fromUtf8(text.data(), static_cast<int>(text.size())), set);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return kAnswerOk;
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    case QMessageBox::Retry:
      return kAnswerRetry;
    default:
      return kAnswerCancel;
  }
}

}  // namespace

void SetMessageHandler(MessageHandler handler) { g_handler = std::move(handler); }

int ShowMessage(std::string_view text, std::string_view title, int buttons) {
  if (g_handler) return g_handler(text, title, buttons);
  return DefaultHandler(text, title, buttons);
}

}  // namespace appbase
