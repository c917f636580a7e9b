#pragma once
// The MP4 web package around the converted movie: the template copied before
// the conversion, then the cover, the key-frame list, the chapters moved onto
// key frames, "config.js" and "ques_config.js" after it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appbase/project_file.h"
#include "export/mp4_options.h"

namespace zqexport {

// "keyframe.txt": times in whole ms.  exists is false for a missing file;
// valid is false for a line that is no time (or no line at all).
struct KeyframeList {
  bool exists = false;
  bool valid = false;
  std::vector<int64_t> times;
};
KeyframeList ReadKeyframeList(const std::string& path);

// Items from the second on move to the key frame that starts their chapter:
// the first one after the position when it lies at most 200 ms later, else
// the one before.  With fewer than two key frames the positions stay.
void FixIndexTimes(std::vector<CIndexItem>& items, const std::vector<int64_t>& keyTimes);
// Inserted pages and videos (items with a URL) have no place in the movie.
void RemoveInsertedItems(CProjectFile& project);

// "var config = " and the package description; indexType is the open
// project's.
std::string ConfigScript(const CProjectFile& copy, const std::string& indexType, Size out);
// "var quiz = [];var quizLang = " and the quiz texts, then ";".
std::string QuizScript();

// The template folder "mp4" of the program folder into outFolder, its
// "author_120.png" as "author.png" overdrawn with the project's photo.
// False with a description of what failed.
bool CopyMp4Folder(const std::string& outFolder, const CProjectFile& project, std::string& error);

enum class PackageEnd { Success, CoverFailed, KeyframeFailed, Error };
struct PackageResult {
  PackageEnd end = PackageEnd::Error;
  std::string error;  // the description, for Error
};
// Steps after a successful conversion of "media.mp4" in outFolder, each
// naming itself in DebugStep.  A cover or key-frame failure removes the
// package's page, so the folder never looks like a finished package.
PackageResult BuildMp4Package(const std::string& outFolder, Size out, const CProjectFile& project);

// The programs the package steps run, from the program folder (ffmpeg also
// from PATH when the program folder has none).
std::string PackageProgram(const std::string& name);

}  // namespace zqexport
