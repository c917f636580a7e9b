#pragma once
// The version-7 upload package apart from the dialog: the copy's folder,
// the slide pictures, the profile file and the check that the zip holds
// the whole copy.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appbase/project_index.h"

namespace upload {

// A new empty folder "_q8toq7_rad" + a fresh name inside the process's own
// working folder; "" when it cannot be made.
std::string ChooseQ7TempFolder();

// The thumbnail tool's words for index row n's page (url a path inside
// folder): the page and the picture with every blank as ",", the browser
// 800 x 600, the slide size, 2000 ms.  Empty when url leads outside folder.
std::vector<std::string> SlidePageArgs(const std::string& tool, const std::string& folder, const std::string& url,
                                       int n, int32_t width, int32_t height);

// The picture of the first key frame at or after position, among pictures
// named by their key frame's time ("5000.jpg") in folder; "" when none.
std::string PictureAtOrAfter(const std::string& folder, int64_t position);

// Writes picture (any size) to path as a JPEG of exactly width x height:
// fitted and centred, the rest filled.  False when it cannot be read or
// written.
bool WriteSlidePicture(const std::string& picture, const std::string& path, int32_t width, int32_t height);
// A blank JPEG of width x height.
bool WriteBlankPicture(const std::string& path, int32_t width, int32_t height);
// picture rescaled to width x height (bicubic-like smooth scaling), 24-bit JPEG.
bool WriteCover(const std::string& picture, const std::string& path, int32_t width, int32_t height);

struct NorvProfile {
  std::string title, author, keywords, abstract_, project;
};
// folder's "norv_profile.xml" with the metadata set (elements it lacks are
// not made); a missing or nearly empty one is first replaced by the
// program folder's.  False with *error when it cannot be done.
bool WriteNorvProfile(const std::string& folder, const NorvProfile& p, std::string* error);

// The names a complete package holds besides the template: the media, the
// project, the profile, and with slides one picture per row and the cover.
std::vector<std::string> RequiredPackageFiles(size_t indexRows, bool withSlides);

// Every file below folder, relative, '/'-separated, sorted.
std::vector<std::string> FilesUnder(const std::string& folder);

// The names of a zip archive's entries (its central directory), folders
// without their trailing '/' left out; nothing when it is no zip archive.
std::optional<std::vector<std::string>> ZipFileNames(const std::string& zip);

}  // namespace upload
