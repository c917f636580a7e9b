#pragma once
// The Flash folder's rules apart from the window: the numbered piece list,
// the movies' picture size, the background sound's element and the photo
// background named by the project's page.
#include <optional>
#include <string>
#include <vector>

#include "appbase/project_index.h"
#include "export/mp4_options.h"

namespace zqexport {

// The recorded items (no Url), numbered: "i. title", and a title starting
// with "..." as a sub-item "    i.j title".
CIndex NumberedPieces(const std::vector<CIndexItem>& projectItems);

// Wider than 1024: scaled to 1024 wide, the height rounded (halves to even)
// and lowered to a multiple of 4.
Size FitSwfSize(Size picture);

// The background sound's volume for the project's SoundVolume 0..10.
std::optional<int> BackgroundVolume(const std::string& soundVolume);

// The name between "url(icons/" and ")" after "id=<id> "; "" when any of
// the three is missing.
std::string FindPhotoBackground(const std::string& text, const std::string& id);

// Every "<title>" of the page preceded by the background-sound element; the
// file name goes in as an attribute value, escaped.
std::string InsertBackgroundSound(const std::string& page, const std::string& soundFile, int volume);

}  // namespace zqexport
