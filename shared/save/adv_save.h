#pragma once
// The advanced-edit library's save with its progress window, for both
// editors: the audio editor's save and the basic editor's volume save each
// give their own texts.  And putting a new file in place of an old one
// without ever leaving neither: the copy beside the target, synced, renamed
// over it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "advedit/adv_types.h"
#include "appbase/bindings/advedit_library.h"

class QWidget;

namespace audioeditor {

struct AdvSaveTexts {
  std::string caption = "Save project";
  // %s: the percentage.
  std::string progress = "Saving... (%s%)";
  std::string failure = "Failed to save project!";
};

// Starts zqAdvSave into outFolder (which gets "media.zq") and waits for it
// with the progress window over owner, which stays disabled meanwhile.
// True when the library reached 100 %; false after the failure was shown
// (the library failed, refused to start, or stopped moving for stallMs).
bool DoZqAdvSave(QWidget* owner, const std::string& outFolder, const std::string& srcText, int32_t nSrc,
                 const std::vector<::AudioSegRecord>& audio, const std::vector<::FrameSegRecord>& frames,
                 const AdvSaveTexts& texts, const bindings::AdvEditLibrary& api = bindings::AdvEditLib(),
                 int32_t stallMs = 120000);

// Copies source beside target (target + ".adv.new"), syncs it and renames
// it over target, up to tries attempts waitMs apart; the source is removed
// once target is replaced.  False leaves target as it was and no copy
// behind.  prepare, when given, runs on the copy before the rename (the
// project data embedded into it); a refusal ends at once.
bool ReplaceFileRetry(const std::string& source, const std::string& target, int tries, int waitMs = 500,
                      const std::function<bool(const std::string& copy)>& prepare = {});

}  // namespace audioeditor
