#pragma once
// Verifying a project's media file with a status window, and saving the
// project together with the copy of its files inside the media file.
#include <string_view>

namespace modGlobal {

bool VerifyProjectMedia(std::string_view mediaFile, bool bWhole, bool bAfterRecording);
// Saves the current project and embeds project.zqp, the cursor picture, the
// photo and inteIndex.txt into MediaFile.  False when the project could not
// be saved or the embed failed (for a single-file project the embedded copy
// is the project).  A missing cursor picture or photo embeds as empty.
bool SaveProject();

}  // namespace modGlobal
