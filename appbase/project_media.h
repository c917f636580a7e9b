#pragma once
// Verifying a project's media file with a status window, and saving the
// project together with the copy of its files inside the media file.
#include <string>
#include <string_view>

#include "appbase/project_session.h"

namespace modGlobal {

// The installation's default photo ("encfiles/photo.gif" of the program folder).
std::string DefaultPhotoFile();
// The photo a save embeds for a project whose photo name is photoName: the
// file of that name in folder when the name is a plain name inside it, is
// none of the project's own files (the project file, the collected points,
// the cursor picture) and the file is there; else the installation's default
// photo; "" when that is missing too.
std::string PhotoToEmbed(std::string_view folder, std::string_view photoName);

bool VerifyProjectMedia(std::string_view mediaFile, bool bWhole, bool bAfterRecording);
// Saves the session's project and embeds project.zqp, the cursor picture,
// the photo and inteIndex.txt of its folder into its media file.  False
// when the project could not be saved or the embed failed (for a
// single-file project the embedded copy is the project).  A missing cursor
// picture embeds as empty, the photo as PhotoToEmbed says (empty when there
// is no photo at all).
bool SaveProject(const appbase::ProjectSession& session);
// The same for the program's own project (CurrentProject() in
// ProjectFolder, embedded into MediaFile).
bool SaveProject();

}  // namespace modGlobal
