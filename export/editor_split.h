#pragma once
// The editing control's split as the export dialogs use it: the control made
// by its name (the host's own registration kept), its finish event and
// progress, and a cancel that waits until the control has let go of the
// pieces' folder.
#include <cstdint>
#include <memory>
#include <string>

#include "editctl/editor_iface.h"

namespace zqexport {

class EditorSplit : private editctl::IEditorEvents {
 public:
  EditorSplit() = default;
  EditorSplit(const EditorSplit&) = delete;
  EditorSplit& operator=(const EditorSplit&) = delete;
  ~EditorSplit() override;

  // False when the control cannot be made.
  bool Start(const std::string& media, const std::string& commands);
  // SplitFrameTime: the source time reached, -1 once the worker ended.
  int32_t Position() const;
  bool FinishedEvent() const { return finished_; }
  // Stops after the piece being written and waits (at most 30 s) for it.
  void Cancel();

 private:
  void OnSplitFinished() override { finished_ = true; }
  std::unique_ptr<editctl::IEditor> editor_;
  bool finished_ = false;
};

inline constexpr const char* kEditorLibrary = "libzqEditorLib.so";

}  // namespace zqexport
