#include "export/editor_split.h"

#include <algorithm>

#include "appbase/polled_job.h"
#include "plat/com/com.h"

namespace zqexport {

EditorSplit::~EditorSplit() {
  if (editor_) editor_->Unadvise(this);
}

bool EditorSplit::Start(const std::string& media, const std::string& commands) {
  if (!editor_) {
    plat::com::CreateStatus status;
    editor_ = plat::com::CreateObjectAs<editctl::IEditor>(editctl::kEditorProgId, &status);
    if (!editor_ && status == plat::com::CreateStatus::NotRegistered &&
        plat::com::RegisterServer(editctl::kEditorProgId, kEditorLibrary))
      editor_ = plat::com::CreateObjectAs<editctl::IEditor>(editctl::kEditorProgId);
    if (!editor_) return false;
    editor_->Advise(this);
  }
  finished_ = false;
  editor_->Split(media.c_str(), commands.c_str());
  return true;
}

int32_t EditorSplit::Position() const {
  int32_t t = -1;
  if (editor_) editor_->get_SplitFrameTime(&t);
  return t;
}

void EditorSplit::Cancel() {
  if (!editor_) return;
  editor_->CancelSplit();
  // Its end, or a position that stays put for 30 s.
  appbase::PolledJob ending;
  ending.position = [this] { return std::max(Position(), int32_t{-1}); };
  ending.intervalMs = 100;
  ending.stallLimitMs = 30000;
  appbase::WaitForJob(ending);
}

}  // namespace zqexport
