// Index marks during a recording.
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/time_text.h"
#include "plat/base/ticks.h"
#include "recorder/frmMainBar.h"
#include "recording/modEncoder.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"

namespace recorder {

void frmMainBar::Cut() {
  const int32_t t = CallOr(bindings::CoreLib().AddKeyFrame, -1);
  // A mark with no recording to cut (F9 before the recording runs) uses up no number.
  if (t <= 0) return;
  ++modGlobal::IndexCounter;
  modGlobal::CurrentProject().AddIndex("index " + std::to_string(modGlobal::IndexCounter), std::to_string(t),
                                       modGlobal::GetNowStr(), "", "", "", false, 0);
  modGlobal::RecordStartTick = plat::GetTickCount();
  // The marker after every mark, so that a crash keeps the marks.
  modEncoder::SaveRecordingMarker();
}

}  // namespace recorder
