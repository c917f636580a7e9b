#pragma once
// The sampling's window side: the editor disabled and the progress window
// shown while the advanced-edit library samples a slide's sound.
#include <memory>

#include "audioeditor/wave_samples.h"
#include "shared/projects/frmProgress.h"

namespace audioeditor {

class AdvEditSamplingWindow : public ISamplingWindow {
 public:
  explicit AdvEditSamplingWindow(QWidget& editor) : editor_(editor) {}
  ~AdvEditSamplingWindow() override { CloseProgress(); }
  bool EditorEnabled() const override;
  void EnableEditor(bool enabled) override;
  void ShowProgress(const std::string& caption, const std::string& text) override;
  void SetProgress(int32_t percent, const std::string& text) override;
  void CloseProgress() override;
  void Pump(int32_t ms) override;

 private:
  QWidget& editor_;
  std::unique_ptr<frmProgress> progress_;
};

}  // namespace audioeditor
