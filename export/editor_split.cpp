#include "export/editor_split.h"

#include <chrono>
#include <thread>

#include "plat/com/com.h"
#include "plat/ui/app.h"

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
  for (int i = 0; i < 300 && Position() != -1; ++i) {
    ui::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace zqexport
