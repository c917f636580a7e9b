#pragma once
// The older-edition export's rules apart from the form: its output folder,
// the project file's changes for edition 7 and the thumbnail list.
#include <string>
#include <vector>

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

}  // namespace zqexport
