#pragma once
// Scripted stand-ins for the export and core libraries' entries, and the
// answers to the dialogs' message boxes.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editctl/editor_iface.h"
#include "plat/ui/dialogs.h"

namespace fakes {

struct Library {
  // Optimize
  int32_t level = 0;
  int32_t optimizeStart = 1;
  std::deque<int32_t> positions;  // OptimizedFrameTime answers; -1 once empty
  std::string targetBytes;        // written to the target when the job ends
  bool stopped = false;
  // Xvid re-packing
  int32_t xvidStart = 1;
  std::deque<int32_t> xvidPositions;  // XvidTime answers; -1 once empty
  std::string repackedBytes;          // written to its target when it ends
  std::string xvidSource;
  // Windows Media: the screen and the camera conversion
  int32_t wmvStart = 1;
  std::deque<int32_t> wmvTimes, videoTimes;  // -1 once empty
  std::function<void()> onWmvPoll;
  // SWF
  int32_t swfStart = 1;
  std::deque<int32_t> swfTimes;  // per movie; -1 once empty
  // Morlet: GetConvertTime answers, then convertEnd
  std::deque<int32_t> convertTimes;
  int32_t convertEnd = -1;
  std::function<void()> onConvertPoll;
  std::string projectXml;  // what GetExtendDataFromProject writes; empty: it fails
  // MP3
  int32_t mp3Start = 1;
  std::deque<int32_t> mp3Times;  // per piece; -1 once empty
  std::function<void()> onOptimizePoll;  // runs before each OptimizedFrameTime answer
  // MP4
  int32_t mp4Start = 1;
  std::deque<int32_t> mp4Status;  // getZq2mp4Status answers; -1 once empty
  int32_t cameraMin = 0;
  std::vector<std::vector<int32_t>> placements;
  std::vector<int32_t> bitrates;
  // Core
  int32_t length = 10000;
  int32_t width = 1366, height = 768, cameraCode = 0;
  int32_t verify = 1;       // of the copies an export makes
  int32_t verifyMedia = 1;  // of the recording (MediaFile)
  int32_t extend = 0;
  std::vector<std::string> calls;
};

Library& Lib();

// The editing control's split as the dialog sees it: every piece the list
// names is written at once, or none when told to fail.
struct FakeEditor : editctl::IEditor {
  static inline bool makePieces = true;
  static inline size_t pieceBytes = 0;  // 0: the word "piece"
  static inline bool fireEvent = true;
  static inline int cancels = 0;
  static inline int splitPolls = 0;
  editctl::IEditorEvents* sink = nullptr;
  int32_t Append(const char*, const char*, const char*) override { return 0; }
  int32_t get_AppendFrameTime(int32_t* v) override { return *v = -1, 0; }
  int32_t Split(const char*, const char* cmdfile) override;
  int32_t CancelSplit() override { return ++cancels, 0; }
  int32_t get_SplitFrameTime(int32_t* v) override { return ++splitPolls, *v = -1, 0; }
  void Advise(editctl::IEditorEvents* s) override { sink = s; }
  void Unadvise(editctl::IEditorEvents*) override { sink = nullptr; }
  uint32_t hWnd() const override { return 0; }
};

// Registers FakeEditor under the control's ProgID (until Uninstall).
void InstallEditor();
// Installs the fakes with a fresh Library; Uninstall restores the real ones.
void Install();
void Uninstall();

// Message boxes answered with `answer`; their texts are kept.
struct Boxes {
  std::vector<std::string> texts;
  int answer = ui::vbOK;
};
Boxes& AnswerBoxes(int answer = ui::vbOK);

}  // namespace fakes
