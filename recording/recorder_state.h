#pragma once
// Program-wide state of the recorder (UI thread only), beside appbase's and
// the start screen's globals.
#include <cstdint>
#include <functional>
#include <string>

#include "recording/area/area_state.h"

namespace appbase {
class ProjectSession;
}

namespace modGlobal {

inline bool IsRecording = false;
inline bool IsStopping = false;
inline uint32_t RecordStartTick = 0;
inline int32_t ExistingDuration = 0;
inline bool HideBarWhileRecording = false;
inline bool IndicatorWhileRecording = false;
inline int32_t LastAudioLevel = 0;
inline bool SlideTitleReceived = false;
inline std::string EditedTitle;
inline bool MessageBoxOpen = false;
inline bool VolumeWarningOpen = false;
// 2 before the volume dialog shows; its record button sets 1.
inline int32_t VolumeDialogResult = 0;
// The working folder this run made for a project that did not exist.
inline std::string CreatedProjectFile;

}  // namespace modGlobal

// The recorder's forms that other parts of the program build.  Each is
// reached through its entry here; an entry left empty is a form this build
// does not have, and the bar goes on as the settings' defaults say.
namespace recorderForms {

// Modal volume dialog before the first recording; sets VolumeDialogResult.
inline std::function<void()> frmVolSetting;
// Modal title window after a recording, over the stopping bar's session;
// leaves its text in EditedTitle.
inline std::function<void(const appbase::ProjectSession&)> frmEditTitle;
// Low-volume warning, shown without modality; and its unload.
inline std::function<void()> frmVolMsg;
inline std::function<void()> UnloadVolMsg;
// The small indicator at the top edge: shown at (left, width) pixels, hidden.
inline std::function<void(int left, int width)> ShowToolbarIndicator;

}  // namespace recorderForms
