#pragma once
// The older-edition export's rules apart from the form: its output folder,
// the project file's changes for edition 7 and the thumbnail list.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appbase/project_file.h"
#include "appbase/project_index.h"

namespace zqexport {

// mediaFile + ".zqp", or + ".zqp(n)" with the smallest n >= 1 that is free.
std::string ChooseQ7Folder(const std::string& mediaFile);

// "8.0.1" -> "7.0.1", "8" -> "7": the first part becomes 7.
std::string Q7Version(const std::string& version);

// The version-7 project file in folder: root "ver" from its first attribute,
// the photo under the project's name (photo.gif moved to it), the sound
// codec "OGG".  Throws std::runtime_error with what failed.
void AdaptProjectForQ7(const std::string& folder);

// One line (CR LF) per item whose position is a whole number >= 0, as the
// project writes it.
std::string ThumbListText(const std::vector<CIndexItem>& items);

// "encfiles_q7" of the program folder, then "template_q7/" + the project's
// template over it (a name that is no folder there makes it "default", in
// the project too); "index.jpg" and "pic.jpg" removed.  Throws
// std::runtime_error with what failed.
void CopyQ7Templates(const std::string& folder, CProjectFile& project);

// The project, cursor, photo and interaction index embedded in media, as
// "project.zqp", "icons/cursor.gif", "photo.gif" and "inteIndex.txt" of
// folder.  Throws std::runtime_error when no project file results.
void ExtractProject(const std::string& media, const std::string& folder);

// One picture per item of ThumbListText, folder + "/" + sub + "/" + position
// + ".jpg", fitted into width x height, made from the recording media (the
// core reads the current edition only).  poll gets each time the picture
// job reports, the window's events run between the polls; a job that
// outlasts boundMs is stopped.
// False when it overran; throws std::runtime_error when the job cannot run.
bool CreateIndexPictures(const std::string& folder, const std::string& media, const std::vector<CIndexItem>& items,
                         const std::string& sub, int32_t width, int32_t height,
                         const std::function<void(int32_t)>& poll, uint64_t boundMs);

}  // namespace zqexport
