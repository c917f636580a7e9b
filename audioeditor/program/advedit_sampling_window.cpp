#include "audioeditor/program/advedit_sampling_window.h"

#include "plat/base/ticks.h"
#include "plat/ui/app.h"

namespace audioeditor {

bool AdvEditSamplingWindow::EditorEnabled() const { return editor_.isEnabled(); }

void AdvEditSamplingWindow::EnableEditor(bool enabled) { editor_.setEnabled(enabled); }

void AdvEditSamplingWindow::ShowProgress(const std::string& caption, const std::string& text) {
  progress_ = std::make_unique<frmProgress>(&editor_);
  progress_->Init(caption, text);
  progress_->Show(false);
}

void AdvEditSamplingWindow::SetProgress(int32_t percent, const std::string& text) {
  if (!progress_) return;
  progress_->ProgBar.SetValue(percent);
  progress_->lStatus.SetCaption(text);
}

void AdvEditSamplingWindow::CloseProgress() {
  if (!progress_) return;
  progress_->Finish();
  progress_->Unload();
  progress_.reset();
}

void AdvEditSamplingWindow::Pump(int32_t ms) {
  const uint64_t until = plat::GetTickCount64() + static_cast<uint64_t>(ms);
  do {
    ui::DoEvents();
    plat::Sleep(5);
  } while (plat::GetTickCount64() < until);
}

}  // namespace audioeditor
