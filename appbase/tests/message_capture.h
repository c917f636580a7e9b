#pragma once
// Answers the shared message box in tests and records what it was asked.
#include <string>
#include <vector>

#include "appbase/user_message.h"

class MessageCapture {
 public:
  struct Shown {
    std::string text, title;
    int buttons;
  };
  explicit MessageCapture(std::vector<int> answers = {}) : answers_(std::move(answers)) {
    appbase::SetMessageHandler([this](std::string_view text, std::string_view title, int buttons) {
      shown.push_back({std::string(text), std::string(title), buttons});
      if (answers_.empty()) return static_cast<int>(appbase::kAnswerCancel);
      int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
  }
  ~MessageCapture() { appbase::SetMessageHandler({}); }
  std::vector<Shown> shown;

 private:
  std::vector<int> answers_;
};
