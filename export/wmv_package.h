#pragma once
// The Windows Media web folder around the converted files: the template
// "wmv" of the program folder, the project description in "prj" and the
// presenter's photo.
#include <cstdint>
#include <string>

#include "appbase/project_file.h"

namespace zqexport {

// The camera size code of a recording as the project's videoSize: "320x240"
// from 4, "240x180" for 2 and 3, "160x120" for 1, "" without camera.
std::string VideoSizeOfCode(int32_t code);

// Template, "prj/project.xml" (recorded items only, videoSize, photo) and
// the photo into workFolder, each named in DebugStep.
// Throws std::runtime_error with what failed.
void PrepareWmvFolder(const std::string& workFolder, int32_t cameraCode);

}  // namespace zqexport
