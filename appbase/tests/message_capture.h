#pragma once
// Answers the message boxes of a test through the dialog service and records
// what they asked.
#include <string>
#include <vector>

#include "plat/ui/dialogs.h"

class MessageCapture {
 public:
  struct Shown {
    std::string text, title;
    int buttons;
  };
  explicit MessageCapture(std::vector<int> answers = {}) : answers_(std::move(answers)) {
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind != ui::DialogKind::MessageBox) return a;
      shown.push_back({r.text, r.title, r.buttons});
      a.result = ui::vbCancel;
      if (!answers_.empty()) {
        a.result = answers_.front();
        answers_.erase(answers_.begin());
      }
      return a;
    });
  }
  ~MessageCapture() { ui::SetDialogScript({}); }
  std::vector<Shown> shown;

 private:
  std::vector<int> answers_;
};
